// Values that can be copied as bytes, in one block of the C heap. The block
// doubles; where the heap grows a large block where it lies, mapping more
// pages behind it (the C library on Linux does; the Windows heap moves it),
// an array of many megabytes is neither copied on the way nor held twice
// while it grows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "history/text/byte_buffer.h"

namespace addkvqs {

// How far a growing block grows once `needed` no longer fits: to twice
// `held` and `extra` more, so that it grows in few steps, or to `needed`
// where that is more.
constexpr std::size_t GrownSize(std::size_t needed, std::size_t held, std::size_t extra) {
  return std::max(needed, 2 * held + extra);
}

template <typename T>
class GrowingArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  void Append(const T* values, std::size_t count) {
    Reserve(size_ + count);
    if (count != 0) std::memcpy(Values() + size_, values, count * sizeof(T));
    size_ += count;
  }
  void PushBack(const T& value) { Append(&value, 1); }
  // Makes space for `more` values after the last as Append does.
  void ReserveMore(std::size_t more) { Reserve(size_ + more); }
  void Clear() { size_ = 0; }
  std::size_t Size() const { return size_; }
  const T* Data() const { return reinterpret_cast<const T*>(bytes_.Data()); }
  const T& operator[](std::size_t i) const { return Data()[i]; }

 private:
  T* Values() { return reinterpret_cast<T*>(bytes_.Data()); }
  // Space for `size` values in all, grown as a growing block grows.
  void Reserve(std::size_t size) {
    if (size * sizeof(T) <= bytes_.Size()) return;
    const std::size_t count = GrownSize(size, size_, 512);
    bytes_.Resize(count * sizeof(T));
  }

  ByteBuffer bytes_;
  std::size_t size_ = 0;
};

}  // namespace addkvqs
