#include "history/already_listed.h"

#include "history/history_entry.h"
#include "history/path_rules.h"

namespace addkvqs {

void AlreadyListedFilter::IndexHistoryOnFirstUse() {
  if (indexed_) return;
  indexed_ = true;
  for (const std::u16string& line : history_.Lines()) {
    if (!IsHistoryEntry(line)) continue;
    FullPathResult expanded = run_.platform.ExpandFullPath(EntryPath(line));
    // A path that cannot be expanded names no file.
    if (!expanded.ok) continue;
    run_.platform.LowerCase(expanded.path);
    listed_paths_.Add(expanded.path);
  }
  listed_paths_.Seal();
}

bool AlreadyListedFilter::operator()(std::u16string_view directory, const DirectoryEntry& entry) {
  std::u16string candidate =
      JoinPath(run_.platform.Style(), directory, entry.name, JoinCheck::kValidating);
  IndexHistoryOnFirstUse();
  run_.platform.LowerCase(candidate);
  if (!listed_paths_.Contains(candidate)) return false;
  ++run_.counters.SkippedCount;
  run_.reporter.FileSkipped(entry.name);
  return true;
}

}  // namespace addkvqs
