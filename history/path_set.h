// A set of paths built once and then only asked: the paths lie end to end in
// one buffer and an open-addressing table of hashes points into it, so that
// a look-up touches little memory and the whole set is freed in two pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace addkvqs {

class PathSet {
 public:
  // Adds a path while the set is being built; duplicates are fine.
  void Add(std::u16string_view path);
  // Ends the building; asking comes after.
  void Seal();
  bool Contains(std::u16string_view path) const;

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t begin = 0;
    std::size_t length = 0;  // 0: the slot is free (no path is empty)
  };

  static std::uint64_t Hash(std::u16string_view path);
  std::u16string_view At(const Slot& slot) const {
    return std::u16string_view(buffer_).substr(slot.begin, slot.length);
  }

  // Offsets are the buffer's own size type: the expanded paths can be longer
  // than the entries they come from (a relative entry gains the directory),
  // so no bound on the history file bounds them.
  std::u16string buffer_;
  std::vector<std::size_t> ends_;
  std::vector<Slot> slots_;
};

}  // namespace addkvqs
