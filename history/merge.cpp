#include "history/merge.h"

#include "common/error_messages.h"
#include "history/already_listed.h"
#include "history/history_entry.h"
#include "history/history_file.h"
#include "history/path_rules.h"
#include "history/scan.h"

namespace addkvqs {
namespace {

constexpr std::u16string_view kHistoryFileName = u"KVR.HST";
constexpr std::u16string_view kKvqMask = u"*.kvq";

// Each line from `first_added` on is an entry the scan appended: it is
// counted and reported once the scan is done.
void ReportAdded(RunContext& run, const History& history, std::size_t first_added) {
  std::u16string scratch;
  for (std::size_t i = first_added; i < history.LineCount(); ++i) {
    const std::u16string_view path = EntryPath(history.Line(i, scratch));
    ++run.counters.AddedCount;
    run.reporter.FileAdded(FileNamePart(run.platform.Style(), path));
  }
}

void SaveAndReplace(RunContext& run, const History& history, std::u16string_view history_path) {
  const PathStyle& style = run.platform.Style();
  const std::u16string temporary_path = TemporaryPath(style, history_path);
  const std::u16string backup_path = BackupPath(history_path);
  {
    // Everything is checked before the first file is made.
    const EncodedHistory encoded = history.EncodeWithoutLoss(history_path);
    history.WriteEncoded(temporary_path, encoded);
  }
  // Another program may have written to the history file since the load.
  history.EnsureUnchangedSinceLoad(history_path);
  run.platform.ReplaceWithBackup(history_path, temporary_path, backup_path);
}

}  // namespace

void AddKVQsToKVRHST(RunContext& run, std::u16string_view target_dir) {
  Platform& platform = run.platform;
  const std::u16string saved_directory = platform.CurrentDirectory();
  platform.ChangeDirectory(target_dir);
  const std::u16string history_path =
      JoinPath(platform.Style(), target_dir, kHistoryFileName, JoinCheck::kValidating);

  History history(platform);
  history.LoadFromFile(history_path);

  // The files kept go straight into the history as entries; the filter
  // asks only the lines loaded before.
  const std::size_t first_added = history.LineCount();
  {
    AlreadyListedFilter is_already_listed(run, history);
    ScanMatchingFiles(
        platform, target_dir, kKvqMask, std::ref(is_already_listed),
        [&](std::u16string_view path) { history.AppendEntry(path); },
        [&](std::u16string_view directory, const DirectoryEntry& entry) {
          is_already_listed.LookAhead(directory, entry);
        });
  }
  ReportAdded(run, history, first_added);
  run.reporter.FinishReports();

  if (run.counters.AddedCount > 0) SaveAndReplace(run, history, history_path);
  platform.ChangeDirectory(saved_directory);
}

}  // namespace addkvqs
