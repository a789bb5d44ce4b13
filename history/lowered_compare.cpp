#include "history/lowered_compare.h"

#include "common/text.h"

namespace addkvqs {

bool LowersTo(Platform& platform, std::u16string_view path, std::u16string_view lowered,
              std::u16string& room) {
  // Lower-casing keeps the length and goes unit by unit, and a unit of a
  // lower-cased text is its own lower-case form: only the units in which
  // the path differs from `lowered` are lower-cased. Most entries differ in
  // none, or in the drive letter alone.
  if (path.size() != lowered.size()) return false;
  if (SameUnits(path, lowered)) return true;
  room.clear();
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != lowered[i]) room += path[i];
  }
  platform.LowerCase(room);
  std::size_t next = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != lowered[i] && room[next++] != lowered[i]) return false;
  }
  return true;
}

}  // namespace addkvqs
