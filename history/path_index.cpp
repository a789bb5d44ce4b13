#include "history/path_index.h"

#include <cstring>

#include "common/text.h"

namespace addkvqs {
namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

std::uint64_t Mix(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ word) * kMultiplier;
  return hash ^ (hash >> 29);
}

// Four code units as one word: as they are, or with A to Z lowered, which
// for ASCII units is one add per letter range and no carry between units.
template <bool kLowerAscii>
std::uint64_t Word(const char16_t* units, std::size_t count, std::uint64_t& any) {
  std::uint64_t word = 0;
  std::memcpy(&word, units, count * sizeof(char16_t));
  any |= word;
  if constexpr (kLowerAscii) {
    constexpr std::uint64_t kEach = 0x0001000100010001ull;
    const std::uint64_t from_a = word + (0x80 - u'A') * kEach;      // 0x80 set from A on
    const std::uint64_t past_z = word + (0x80 - u'Z' - 1) * kEach;  // 0x80 set past Z
    word |= ((from_a & ~past_z) & (0x80 * kEach)) >> 2;
  }
  return word;
}

template <bool kLowerAscii>
std::uint64_t HashUnits(std::u16string_view path, std::uint64_t& any) {
  // Two lanes of four code units each, mixed apart so that their multiplies
  // overlap, then folded together.
  std::uint64_t first = path.size() * kMultiplier;
  std::uint64_t second = kMultiplier;
  const char16_t* units = path.data();
  std::size_t left = path.size();
  for (; left >= 8; left -= 8, units += 8) {
    first = Mix(first, Word<kLowerAscii>(units, 4, any));
    second = Mix(second, Word<kLowerAscii>(units + 4, 4, any));
  }
  if (left >= 4) {
    first = Mix(first, Word<kLowerAscii>(units, 4, any));
    left -= 4;
    units += 4;
  }
  if (left > 0) second = Mix(second, Word<kLowerAscii>(units, left, any));
  // The low bits choose the slot, the high ones are kept in it: both must
  // depend on every unit.
  std::uint64_t hash = (first ^ ((second << 31) | (second >> 33))) * kMultiplier;
  return hash ^ (hash >> 32);
}

}  // namespace

std::uint64_t PathIndex::Hash(std::u16string_view path) {
  std::uint64_t any = 0;
  return HashUnits<false>(path, any);
}

std::optional<std::uint64_t> PathIndex::HashOfAsciiLowered(std::u16string_view path) {
  std::uint64_t any = 0;
  const std::uint64_t hash = HashUnits<true>(path, any);
  if ((any & kNotAsciiUnitBits) != 0) return std::nullopt;
  return hash;
}

void PathIndex::Reserve(std::size_t count) {
  // At most half full, so that probes stay short.
  std::size_t capacity = 16;
  while (capacity < 2 * count) capacity *= 2;
  slots_.assign(capacity, Slot{0, kNoKey});
}

void PathIndex::Add(std::uint64_t hash, std::uint32_t key) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].key != kNoKey) i = (i + 1) & mask;
  slots_[i] = Slot{static_cast<std::uint32_t>(hash >> 32), key};
}

}  // namespace addkvqs
