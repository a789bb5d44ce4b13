#include "app/entry.h"

#include "app/command_line.h"
#include "app/host_lookup.h"
#include "app/run_report.h"
#include "common/path_rules.h"
#include "history/merge.h"

namespace addkvqs {
namespace {

// The directory as it was given where it cannot be expanded.
std::u16string MadeAbsolute(FileSystem& files, std::u16string directory) {
  std::u16string full;
  if (Succeeds([&] { full = ExpandFullPath(files, directory).path; }) && !full.empty()) {
    return full;
  }
  return directory;
}

// The merge and the summary line, then a wait for standard output, which
// its writer thread may still be writing. A line whose write failed there
// shows only when the stream is waited on, after the run went on past it;
// that failure came first, so it is the one reported, whatever the merge or
// the summary raised after it.
void MergeAndSummarize(FileSystem& files, TextServices& text, SystemErrors& errors,
                       Console& console, std::u16string_view target_dir) {
  RunCounters counters;
  ConsoleMergeReporter reporter(console);
  RunContext run{files, text, errors, reporter, counters};
  try {
    AddKVQsToKVRHST(run, target_dir);
    WriteSummaryLine(console, counters);
  } catch (...) {
    console.Output().WaitUntilWritten();
    throw;
  }
  console.Output().WaitUntilWritten();
}

}  // namespace

std::u16string ChooseTargetDirectory(Process& process, FileSystem& files) {
  std::u16string target = FirstArgument(process.Arguments());
  if (!target.empty()) return MadeAbsolute(files, std::move(target));
  const std::u16string host = FindHostExecutable(process);
  target = DirectoryPart(files.Style(), host);
  if (target.empty()) target = files.CurrentDirectory();
  return target;
}

int RunAddKvqs(const Platform& platform, Console& console) {
  try {
    const std::u16string target_dir = ChooseTargetDirectory(platform.process, platform.files);
    MergeAndSummarize(platform.files, platform.text, platform.errors, console, target_dir);
  } catch (const Exception& error) {
    WriteErrorLine(console, error);
  }
  return 0;
}

}  // namespace addkvqs
