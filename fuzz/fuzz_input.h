// Takes the pieces a fuzz target needs from the fuzzer's bytes. Whatever is
// asked past the end comes as zeros or empty, so every input is usable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace addkvqs::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size)
      : bytes_(reinterpret_cast<const char*>(data), size) {}

  bool Empty() const { return bytes_.empty(); }

  std::uint8_t TakeByte() {
    if (bytes_.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(bytes_.front());
    bytes_.remove_prefix(1);
    return byte;
  }

  std::string_view TakeBytes(std::size_t count) {
    const std::string_view taken = bytes_.substr(0, count);
    bytes_.remove_prefix(taken.size());
    return taken;
  }

  // Takes the last `count` bytes (or all there are).
  std::string_view TakeBytesFromEnd(std::size_t count) {
    if (count > bytes_.size()) count = bytes_.size();
    const std::string_view taken = bytes_.substr(bytes_.size() - count);
    bytes_.remove_suffix(count);
    return taken;
  }

  std::string_view TakeRest() { return TakeBytes(bytes_.size()); }

  // One code unit. Paths and command lines are mostly ASCII, so a byte
  // below F0 is the unit itself; a byte from F0 on is followed by the unit
  // in two bytes, low byte first, which reaches every other code unit.
  char16_t TakeUnit() {
    const std::uint8_t first = TakeByte();
    if (first < 0xF0) return first;
    const std::uint8_t low = TakeByte();
    return static_cast<char16_t>(low | (TakeByte() << 8));
  }

  std::u16string TakeText(std::size_t max_units) {
    std::u16string text;
    while (text.size() < max_units && !bytes_.empty()) text += TakeUnit();
    return text;
  }

 private:
  std::string_view bytes_;
};

}  // namespace addkvqs::fuzz
