// What the already-listed index needs of each loaded history line: the
// hash of its expanded, lower-cased entry path, and that path where the
// expansion changed it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "history/listed/path_blocks.h"
#include "history/text/loaded_lines.h"
#include "platform/file_system.h"
#include "platform/text_services.h"

namespace addkvqs {

enum class LineKeyKind : std::uint8_t {
  kNoEntry,   // no history entry, or one whose path cannot be expanded
  kOwnPath,   // a line the load read whose entry path expands to itself
  kExpanded,  // any other line with an entry path that expands
};

// The keys of a history's loaded lines.
struct LineKeys {
  // One of each for every line; only the hashes of entries are set.
  std::unique_ptr<LineKeyKind[]> kinds;
  // The hash of the expanded, lower-cased entry path.
  std::unique_ptr<std::uint64_t[]> hashes;
  // The expanded, lower-cased paths of the kExpanded lines, in line order,
  // in the blocks the filter keeps them in: they are handed over, not
  // copied, and hold megabytes in a large history.
  PathBlocks expanded;
};

// The keys of every loaded line, each entry path expanded against the
// current directory and lower-cased as the text services do it.
LineKeys WorkOutLineKeys(const LoadedLines& loaded, FileSystem& files, TextServices& text);

}  // namespace addkvqs
