/*
 * Gives one history line its key for the already-listed index; a line without an expandable entry
 * path gets the default key.
 */
#include "history/line_keys.h"

#include "common/text.h"
#include "history/history_entry.h"
#include "history/path_index.h"

namespace addkvqs {

LineKey LineKeyMaker::KeyOf(std::size_t line) {
  const std::u16string_view text = history_.Line(line, line_scratch_);
  if (!IsHistoryEntry(text)) return {};
  const std::u16string_view path = EntryPath(text);
  // A path that cannot be expanded names no file.
  std::u16string full;
  if (!Succeeds([&] { full = platform_.ExpandFullPath(path).path; }) || full.empty()) return {};
  // Compared before lower-casing, which would otherwise make a path with capitals count as
  // changed.
  const bool unchanged = SameUnits(full, path);
  platform_.LowerCase(full);
  return {unchanged ? LineKeyKind::kOwnPath : LineKeyKind::kExpanded, PathIndex::Hash(full)};
}

}  // namespace addkvqs
