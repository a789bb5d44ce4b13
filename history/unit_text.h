// A growing text of UTF-16 code units in one block of the C heap. Its room
// doubles; a large block grows where it lies, as the system maps more pages
// behind it, so a text of many megabytes is neither copied on the way nor
// held twice while it grows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "history/byte_buffer.h"

namespace addkvqs {

class UnitText {
 public:
  void Append(std::u16string_view units) {
    Reserve(size_ + units.size(), /*exact=*/false);
    if (!units.empty()) std::memcpy(Units() + size_, units.data(), units.size() * sizeof(char16_t));
    size_ += units.size();
  }
  // Makes room for `size` units in all.
  void Reserve(std::size_t size) { Reserve(size, /*exact=*/true); }
  void Clear() { size_ = 0; }
  std::size_t Size() const { return size_; }
  std::u16string_view View() const {
    return std::u16string_view(reinterpret_cast<const char16_t*>(room_.Data()), size_);
  }

 private:
  char16_t* Units() { return reinterpret_cast<char16_t*>(room_.Data()); }
  void Reserve(std::size_t size, bool exact) {
    if (size * sizeof(char16_t) <= room_.Size()) return;
    const std::size_t units = exact ? size : std::max(size, 2 * size_ + 512);
    room_.Resize(units * sizeof(char16_t));
  }

  ByteBuffer room_;
  std::size_t size_ = 0;
};

}  // namespace addkvqs
