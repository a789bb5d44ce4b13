// Bytes in one block of the C heap. Growing it keeps the bytes in place
// where the system can map more pages behind a large block, so a text can
// get more room at its end without being copied or held twice.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string_view>
#include <utility>

namespace addkvqs {

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ~ByteBuffer() { std::free(data_); }
  ByteBuffer(ByteBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  ByteBuffer& operator=(ByteBuffer&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  // Keeps the first bytes, as many as both sizes hold; new bytes are
  // undefined.
  void Resize(std::size_t size) {
    if (!TryResize(size)) throw std::bad_alloc();
  }
  // Resize, or false with the bytes as they were where there is no memory.
  bool TryResize(std::size_t size) {
    if (size == 0) {
      std::free(data_);
      data_ = nullptr;
    } else {
      void* resized = std::realloc(data_, size);
      if (resized == nullptr) return false;
      data_ = static_cast<char*>(resized);
    }
    size_ = size;
    return true;
  }

  char* Data() { return data_; }
  const char* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  std::string_view View() const { return std::string_view(data_, size_); }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace addkvqs
