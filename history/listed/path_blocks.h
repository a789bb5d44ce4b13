// Paths laid end to end in blocks that never move. One growing block would
// do as well where the heap grows a large block in place, as the C library
// on Linux does; the Windows heap moves it, so every time it grew it would
// copy the paths so far into fresh pages, and it holds megabytes in a large
// history.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "history/text/growing_array.h"

namespace addkvqs {

class PathBlocks {
 public:
  // Adds `path` as the path numbered Count().
  void Add(std::u16string_view path);
  std::size_t Count() const { return spans_.Size(); }
  std::u16string_view Path(std::size_t n) const {
    const Span& span = spans_[n];
    return std::u16string_view(blocks_[span.block].get() + span.begin, span.length);
  }

  // Units in a block: more than the longest full path Windows gives; a
  // longer path, which a Linux expansion can give, has a block of its own.
  static constexpr std::size_t kBlockUnits = std::size_t{1} << 16;

 private:
  struct Span {
    std::size_t block;
    std::size_t begin;
    std::size_t length;
  };
  std::vector<std::unique_ptr<char16_t[]>> blocks_;
  // Units the last block has, and how many of them are used.
  std::size_t last_block_units_ = 0;
  std::size_t used_ = 0;
  GrowingArray<Span> spans_;
};

}  // namespace addkvqs
