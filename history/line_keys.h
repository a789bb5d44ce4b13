// What the already-listed index needs of a loaded history line: the hash
// of its expanded, lower-cased entry path, and whether the expansion changed
// it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "history/history_file.h"
#include "platform/platform.h"

namespace addkvqs {

enum class LineKeyKind : std::uint8_t {
  kNoEntry,   // no history entry, or one whose path cannot be expanded
  kOwnPath,   // the entry path expands to itself
  kExpanded,  // the entry path expands to another path
};

// The key of one loaded line.
struct LineKey {
  LineKeyKind kind = LineKeyKind::kNoEntry;
  // The hash of the expanded, lower-cased entry path, for an entry.
  std::uint64_t hash = 0;
};

// Works out the keys of `history`'s loaded lines, one line at a time, each
// entry path expanded against the current directory and lower-cased as the
// platform does it.
class LineKeyMaker {
 public:
  LineKeyMaker(const History& history, Platform& platform)
      : history_(history), platform_(platform) {}

  LineKey KeyOf(std::size_t line);

 private:
  const History& history_;
  Platform& platform_;
  // Room reused from one line to the next.
  std::u16string line_scratch_;
};

}  // namespace addkvqs
