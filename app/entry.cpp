#include "app/entry.h"

#include "app/command_line.h"
#include "app/host_lookup.h"
#include "app/run_report.h"
#include "history/merge.h"

namespace addkvqs {
namespace {

// The directory as it was given where it cannot be expanded.
std::u16string MadeAbsolute(Platform& platform, std::u16string directory) {
  std::u16string full;
  if (Succeeds([&] { full = platform.ExpandFullPath(directory).path; }) && !full.empty()) {
    return full;
  }
  return directory;
}

}  // namespace

std::u16string ChooseTargetDirectory(Platform& platform) {
  std::u16string target = FirstArgument(platform.Arguments());
  if (!target.empty()) return MadeAbsolute(platform, std::move(target));
  target = HostDirectory(platform.Style(), FindHostExecutable(platform));
  if (target.empty()) target = platform.CurrentDirectory();
  return target;
}

int RunAddKvqs(Platform& platform, Console& console) {
  try {
    try {
      const std::u16string TargetDir = ChooseTargetDirectory(platform);
      RunCounters counters;
      ConsoleMergeReporter reporter(console);
      RunContext run{platform, reporter, counters};
      AddKVQsToKVRHST(run, TargetDir);
      WriteSummaryLine(console, counters);
      console.Output().Settle();
    } catch (...) {
      // Standard output may learn of a failed line only after the run went
      // on past it; that failure came first, and it is the one reported.
      console.Output().Settle();
      throw;
    }
  } catch (const Exception& error) {
    WriteErrorLine(console, error);
  }
  return 0;
}

}  // namespace addkvqs
