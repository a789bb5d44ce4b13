#include "history/listed/lowered_compare.h"

#include "common/text.h"

namespace addkvqs {

bool LowersTo(TextServices& text, std::u16string_view path, std::u16string_view lowered,
              std::u16string& scratch) {
  // Lower-casing keeps the length and goes character by character, and a
  // lower-cased character is its own lower-case form: only the stretch from
  // the first to the last unit in which the path differs from `lowered` is
  // lower-cased. A history written by the host differs in the drive letter
  // alone, or in nothing.
  if (path.size() != lowered.size()) return false;
  std::size_t begin = 0;
  while (begin < path.size() && path[begin] == lowered[begin]) ++begin;
  if (begin == path.size()) return true;
  std::size_t end = path.size();
  while (path[end - 1] == lowered[end - 1]) --end;
  // A platform may lower-case a surrogate pair as the one character it
  // stands for: the stretch takes both halves of a pair at its ends.
  if (begin > 0 && IsLowSurrogate(path[begin]) && IsHighSurrogate(path[begin - 1])) --begin;
  if (end < path.size() && IsHighSurrogate(path[end - 1]) && IsLowSurrogate(path[end])) ++end;
  scratch.assign(path.substr(begin, end - begin));
  text.LowerCase(scratch);
  return SameUnits(scratch, lowered.substr(begin, end - begin));
}

}  // namespace addkvqs
