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
    std::uint32_t begin = 0;
    std::uint32_t length = 0;  // 0: the slot is free (no path is empty)
  };

  static std::uint64_t Hash(std::u16string_view path);
  std::u16string_view At(const Slot& slot) const {
    return std::u16string_view(buffer_).substr(slot.begin, slot.length);
  }

  // The history is under 2 GiB, so offsets into its paths fit 32 bits.
  std::u16string buffer_;
  std::vector<std::uint32_t> ends_;
  std::vector<Slot> slots_;
};

}  // namespace addkvqs
