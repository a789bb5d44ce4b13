#include "history/path_index.h"

#include <cstring>

namespace addkvqs {
namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

std::uint64_t Mix(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ word) * kMultiplier;
  return hash ^ (hash >> 29);
}

}  // namespace

std::uint64_t PathIndex::Hash(std::u16string_view path) {
  std::uint64_t hash = path.size() * kMultiplier;
  const char16_t* units = path.data();
  std::size_t left = path.size();
  for (; left >= 4; left -= 4, units += 4) {
    std::uint64_t word;
    std::memcpy(&word, units, sizeof word);
    hash = Mix(hash, word);
  }
  if (left > 0) {
    std::uint64_t word = 0;
    std::memcpy(&word, units, left * sizeof(char16_t));
    hash = Mix(hash, word);
  }
  // The low bits choose the slot, the high ones are kept in it: both must
  // depend on every unit.
  hash *= kMultiplier;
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
