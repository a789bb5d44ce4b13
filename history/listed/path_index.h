// A hash table of paths built once and then only asked. A slot holds a part
// of the key's hash and a number that refers to the key, 8 bytes in all, so
// that a look-up of a path that is not there reads one slot and, most of
// the time, no key at all. The keys themselves stay wherever the caller
// keeps them; it compares one when its hash part matches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/cache_hint.h"

namespace addkvqs {

class PathIndex {
 public:
  // The numbers keys may have: below 2^32 - 1.
  static constexpr std::uint32_t kNoKey = UINT32_MAX;

  // A hash of the path's code units taken four at a time in two lanes,
  // with 32-bit multiplies.
  static std::uint64_t Hash(std::u16string_view path);

  // Makes room for `count` keys; Add may be called that many times.
  void Reserve(std::size_t count);
  // Adds key number `key` with the hash of its path; a path may be added
  // under several numbers.
  void Add(std::uint64_t hash, std::uint32_t key);
  // Whether `is_key(key)` answers true for a key added with `hash`.
  template <typename IsKey>
  bool Contains(std::uint64_t hash, IsKey is_key) const {
    return FirstKey(hash, is_key) != kNoKey;
  }
  // The first key added with a hash that may be `hash`, or kNoKey: the one
  // a look-up is most likely to compare.
  std::uint32_t FirstTagMatch(std::uint64_t hash) const {
    return FirstKey(hash, [](std::uint32_t) { return true; });
  }
  // Where the slot of a hash lies, so that a look-up soon after finds it
  // in the cache.
  void Prefetch(std::uint64_t hash) const {
    if (!slots_.empty()) PrefetchForReading(&slots_[hash & (slots_.size() - 1)]);
  }

 private:
  // The first key added with a hash that may be `hash` for which `is_key`
  // answers true, or kNoKey.
  template <typename IsKey>
  std::uint32_t FirstKey(std::uint64_t hash, IsKey is_key) const {
    if (slots_.empty()) return kNoKey;
    const std::size_t mask = slots_.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t i = hash & mask; slots_[i].key != kNoKey; i = (i + 1) & mask) {
      if (slots_[i].tag == tag && is_key(slots_[i].key)) return slots_[i].key;
    }
    return kNoKey;
  }

  struct Slot {
    std::uint32_t tag;
    std::uint32_t key;
  };
  std::vector<Slot> slots_;
};

}  // namespace addkvqs
