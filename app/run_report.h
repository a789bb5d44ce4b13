// The lines a run writes: one on standard output for every kvq file the
// merge skips or adds, then the summary there, or the error line on
// standard error.
#pragma once

#include <string_view>

#include "app/console.h"
#include "common/errors.h"
#include "history/merge_reporter.h"
#include "history/run_context.h"

namespace addkvqs {

// "Skipping: " or "Adding:   ", then the bare file name, each line written
// as the merge reports the file.
class ConsoleMergeReporter final : public MergeReporter {
 public:
  explicit ConsoleMergeReporter(Console& console) : console_(console) {}

  void FileSkipped(std::u16string_view file_name) override;
  void FileAdded(std::u16string_view file_name) override;
  void WaitForReports() override;

 private:
  Console& console_;
};

// "N files found; M files added to KVR.HST."
void WriteSummaryLine(Console& console, const RunCounters& counters);
// The class name, ": " and the message, unchanged.
void WriteErrorLine(Console& console, const Exception& error);

}  // namespace addkvqs
