/*
 * Makes one pass over the loaded lines and gives each a kind, each entry a hash, and each path
 * that expansion changed a stored lower-cased copy.
 */
#include "history/listed/line_keys.h"

#include "common/text.h"
#include "history/listed/path_index.h"
#include "history/text/history_entry.h"
#include "platform/succeeds.h"

namespace addkvqs {

LineKeys WorkOutLineKeys(const LoadedLines& loaded, FileSystem& files, TextServices& text) {
  const std::size_t count = loaded.Count();
  LineKeys keys;
  // Neither array is zeroed, so a hash may be read only where the kind is not kNoEntry.
  keys.kinds.reset(new LineKeyKind[count]);
  keys.hashes.reset(new std::uint64_t[count]);
  // Strings reused from one line to the next.
  std::u16string line_scratch;
  FullPath full_path;
  const auto kind_of = [&](std::size_t i) {
    const std::u16string_view line = loaded.Line(i, line_scratch);
    if (!IsHistoryEntry(line)) return LineKeyKind::kNoEntry;
    const std::u16string_view path = EntryPath(line);
    // A path that cannot be expanded names no file.
    if (!Succeeds([&] { files.ExpandFullPathInto(path, full_path); }) || full_path.path.empty()) {
      return LineKeyKind::kNoEntry;
    }
    std::u16string& full = full_path.path;
    const bool unchanged = SameUnits(full, path);
    text.LowerCase(full);
    keys.hashes[i] = PathIndex::Hash(full);
    if (unchanged) return LineKeyKind::kOwnPath;
    // Only these paths are stored, so the n-th kExpanded line, counted from 0, has path number n;
    // ListedPaths numbers its keys by that order.
    keys.expanded.Add(full);
    return LineKeyKind::kExpanded;
  };
  for (std::size_t i = 0; i < count; ++i) keys.kinds[i] = kind_of(i);
  return keys;
}

}  // namespace addkvqs
