/*
 * Builds a hash table over paths stored end to end in one buffer, then answers look-ups by linear
 * probing. Add only records text and end offsets; Seal turns them into slots and must run once,
 * after the last Add and before the first Contains.
 */
#include "history/path_set.h"

namespace addkvqs {

std::uint64_t PathSet::Hash(std::u16string_view path) {
  // FNV-1a over the code units.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char16_t c : path) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

void PathSet::Add(std::u16string_view path) {
  if (path.empty()) return;
  buffer_ += path;
  ends_.push_back(buffer_.size());
}

void PathSet::Seal() {
  // At most half full, so that probes stay short.
  std::size_t capacity = 16;
  while (capacity < 2 * ends_.size()) capacity *= 2;
  slots_.assign(capacity, Slot{});
  std::size_t begin = 0;
  for (const std::size_t end : ends_) {
    const Slot slot{Hash(std::u16string_view(buffer_).substr(begin, end - begin)), begin,
                    end - begin};
    std::size_t i = slot.hash & (capacity - 1);
    // Stops at a free slot or at an equal path, so a duplicate takes no second slot. At least half
    // the table is free, which guarantees an end: nine paths, for example, get 32 slots.
    while (slots_[i].length != 0 && !(slots_[i].hash == slot.hash && At(slots_[i]) == At(slot))) {
      i = (i + 1) & (capacity - 1);
    }
    if (slots_[i].length == 0) slots_[i] = slot;
    begin = end;
  }
  ends_.clear();
  ends_.shrink_to_fit();
}

bool PathSet::Contains(std::u16string_view path) const {
  if (path.empty() || slots_.empty()) return false;
  const std::uint64_t hash = Hash(path);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i].length != 0; i = (i + 1) & mask) {
    if (slots_[i].hash == hash && At(slots_[i]) == path) return true;
  }
  return false;
}

}  // namespace addkvqs
