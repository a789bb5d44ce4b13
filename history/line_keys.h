// What the already-listed index needs of each loaded history line, worked
// out for a range of lines at a time. Each line's key depends on that line
// alone, and hashing and expanding every entry path of a large history
// costs about a fifth of the scan, so a large history is shared among
// several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_file.h"
#include "platform/platform.h"

namespace addkvqs {

enum class LineKeyKind : std::uint8_t {
  kNoEntry,   // no history entry, or one whose path cannot be expanded
  kOwnPath,   // the entry path expands to itself
  kExpanded,  // the entry path expands to another path
};

// The keys of a history's loaded lines.
struct LineKeys {
  // One of each for every line; only the hashes of entries are set. They
  // are not cleared first: each thread is the first to touch its part.
  std::unique_ptr<LineKeyKind[]> kinds;
  // The hash of the expanded, lower-cased entry path.
  std::unique_ptr<std::uint64_t[]> hashes;
  // The expanded, lower-cased paths of the kExpanded lines, in line order,
  // laid end to end.
  std::u16string expanded;
  std::vector<std::size_t> expanded_ends;
};

// The keys of every loaded line of `history`, each entry path expanded
// against the current directory and lower-cased as the platform does it.
// Where the platform lowers ASCII as A to Z and nothing else
// (`lowers_ascii_letters_only`) and vouches that a path of ASCII is in full
// form, that path is hashed with its letters lowered on the way, without
// an expansion. The lines are shared among up to `threads` threads where
// the platform allows it; the keys are the same for any number.
LineKeys WorkOutLineKeys(const History& history, Platform& platform, bool lowers_ascii_letters_only,
                         unsigned threads);

// How many threads WorkOutLineKeys is worth for `lines` lines on this
// machine: one for each so many lines, as the processors allow.
unsigned LineKeyThreads(std::size_t lines);

}  // namespace addkvqs
