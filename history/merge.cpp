#include "history/merge.h"

#include <exception>
#include <optional>

#include "common/error_messages.h"
#include "common/path_rules.h"
#include "history/already_listed.h"
#include "history/history_file.h"
#include "history/save/unnamed_file_save.h"
#include "history/scan.h"
#include "history/text/history_entry.h"
#include "platform/succeeds.h"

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
    run.reporter.FileAdded(FileNamePart(run.files.Style(), path));
  }
}

// The error `work` raises, caught so that it is raised later, in its turn;
// null where it raised none.
template <typename Work>
std::exception_ptr ErrorOf(Work work) {
  try {
    work();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// The "Adding:   " lines, then the save and the replacement. The save is
// encoded before the lines go out and written into an unnamed file while
// they do, but nothing gets a name, and nothing the save raises is
// reported, before they are all out.
void ReportAndSave(RunContext& run, History& history, std::u16string_view history_path,
                   std::size_t first_added) {
  const std::u16string temporary_path = TemporaryPath(run.files.Style(), history_path);
  EncodedHistory encoded;
  // Everything is checked before the first file is made.
  const std::exception_ptr unsaveable =
      ErrorOf([&] { encoded = history.EncodeWithoutLoss(history_path); });
  std::optional<UnnamedFileSave> unnamed;
  if (!unsaveable) {
    unnamed.emplace(run.files, encoded, temporary_path, history.Loaded().Stamp());
  }

  ReportAdded(run, history, first_added);
  run.reporter.WaitForReports();
  if (unsaveable) std::rethrow_exception(unsaveable);

  // Another program may have written to the history file since the load:
  // two looks see it. The first compares every byte, while the new file is
  // written where it goes to an unnamed file, else once it is written. The
  // last look, at the size and the times, comes as late as the platform
  // lets it, before the older backup is touched: right before the system's
  // own replacement on Windows, right before the backup is made on Linux.
  if (unnamed->Started()) {
    const std::exception_ptr changed = ErrorOf(
        [&] { history.EnsureUnchangedSinceLoad(history_path, ChangeLook::kSizeTimesAndBytes); });
    if (!unnamed->Finish()) history.WriteEncoded(temporary_path, encoded);
    if (changed) std::rethrow_exception(changed);
  } else {
    history.WriteEncoded(temporary_path, encoded);
    history.EnsureUnchangedSinceLoad(history_path, ChangeLook::kSizeTimesAndBytes);
  }
  run.files.ReplaceWithBackup(history_path, temporary_path, BackupPath(history_path), [&] {
    history.EnsureUnchangedSinceLoad(history_path, ChangeLook::kSizeAndTimes);
  });
}

}  // namespace

void AddKVQsToKVRHST(RunContext& run, std::u16string_view target_dir) {
  FileSystem& files = run.files;
  const std::u16string saved_directory = files.CurrentDirectory();
  // Whether the switch succeeds is not looked at, here or on the way back.
  Succeeds([&] { files.ChangeDirectory(target_dir); });
  const std::u16string history_path =
      JoinPath(files.Style(), target_dir, kHistoryFileName, JoinCheck::kValidating);

  History history(files, run.text, run.errors);
  history.LoadFromFile(history_path);

  // The files kept go straight into the history as entries; the filter
  // asks only the lines the load read.
  const std::size_t first_added = history.LineCount();
  {
    AlreadyListedFilter is_already_listed(run, history.Loaded());
    ScanMatchingFiles(
        files, run.errors, target_dir, kKvqMask, std::ref(is_already_listed),
        [&](std::u16string_view path) { history.AppendEntry(path); },
        [&](std::u16string_view directory, const DirectoryEntry& entry, std::size_t slot) {
          is_already_listed.LookAhead(directory, entry, slot);
        });
  }
  if (history.LineCount() > first_added) ReportAndSave(run, history, history_path, first_added);
  // Only a merge that completed switches back: one that raised leaves the
  // target directory current, as the entry reports the error and ends the
  // process without looking at the current directory again.
  Succeeds([&] { files.ChangeDirectory(saved_directory); });
}

}  // namespace addkvqs
