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

// Takes the candidate list, so that it is gone before the save needs room.
void AppendCandidates(RunContext& run, History& history, std::vector<std::u16string> candidates) {
  history.Reserve(history.Lines().size() + candidates.size());
  for (const std::u16string& candidate : candidates) {
    history.Append(MakeHistoryEntry(candidate));
    ++run.counters.AddedCount;
    run.reporter.FileAdded(FileNamePart(run.platform.Style(), candidate));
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

  AppendCandidates(run, history, [&] {
    AlreadyListedFilter is_already_listed(run, history);
    return ListMatchingFiles(platform, target_dir, kKvqMask, std::ref(is_already_listed));
  }());

  if (run.counters.AddedCount > 0) SaveAndReplace(run, history, history_path);
  platform.ChangeDirectory(saved_directory);
}

}  // namespace addkvqs
