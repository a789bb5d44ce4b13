#include "history/listed/path_index.h"

#include <cstring>

namespace addkvqs {
namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
constexpr std::uint32_t kLowKey = 0x85EBCA6Bu;
constexpr std::uint32_t kHighKey = 0xC2B2AE35u;

std::uint64_t SwapHalves(std::uint64_t x) {
  return (x << 32) | (x >> 32);
}

// The state and a word of four code units mixed by multiplying the two
// halves of the one XORed with the other: a 32 x 32 -> 64-bit multiply,
// one instruction on a 32-bit processor as on a 64-bit one, where a 64-bit
// multiply costs a 32-bit one three. The product's halves are swapped, so
// that its high half, which every bit of both factors reaches, is the low
// half of the next.
std::uint64_t Mix(std::uint64_t state, std::uint64_t word) {
  const std::uint64_t x = state ^ word;
  const std::uint64_t product = std::uint64_t{static_cast<std::uint32_t>(x) ^ kLowKey} *
                                (static_cast<std::uint32_t>(x >> 32) ^ kHighKey);
  return SwapHalves(product) + word;
}

// Up to four code units as one word.
std::uint64_t Word(const char16_t* units, std::size_t count) {
  std::uint64_t word = 0;
  std::memcpy(&word, units, count * sizeof(char16_t));
  return word;
}

}  // namespace

std::uint64_t PathIndex::Hash(std::u16string_view path) {
  // Two lanes of four code units each, mixed apart so that their multiplies
  // overlap, then folded together.
  std::uint64_t first = path.size();
  std::uint64_t second = kMultiplier;
  const char16_t* units = path.data();
  std::size_t left = path.size();
  for (; left >= 8; left -= 8, units += 8) {
    first = Mix(first, Word(units, 4));
    second = Mix(second, Word(units + 4, 4));
  }
  if (left >= 4) {
    first = Mix(first, Word(units, 4));
    left -= 4;
    units += 4;
  }
  if (left > 0) second = Mix(second, Word(units, left));
  // The low bits choose the slot, the high ones are kept in it: both must
  // depend on every unit.
  std::uint64_t hash = (first ^ SwapHalves(second)) * kMultiplier;
  return hash ^ (hash >> 32);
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
