/*
 * Chains the pieces of each report line onto a console stream; nothing of a line goes out before
 * EndLine, which also raises its failures.
 */
#include "app/run_report.h"

namespace addkvqs {

void ConsoleMergeReporter::FileSkipped(std::u16string_view file_name) {
  console_.Output().Put("Skipping: ").Put(file_name).EndLine();
}

void ConsoleMergeReporter::FileAdded(std::u16string_view file_name) {
  console_.Output().Put("Adding:   ").Put(file_name).EndLine();
}

void ConsoleMergeReporter::WaitForReports() {
  // Raises here if an earlier line's write failed on the writer thread.
  console_.Output().WaitUntilWritten();
}

// Unsigned addition wraps instead of overflowing: 2147483647 skipped plus 1 added gives
// -2147483648.
void WriteSummaryLine(Console& console, const RunCounters& counters) {
  // The number found is a plain 32-bit sum.
  const auto found = static_cast<std::int32_t>(static_cast<std::uint32_t>(counters.SkippedCount) +
                                               static_cast<std::uint32_t>(counters.AddedCount));
  console.Output()
      .Put(found)
      .Put(u" files found; ")
      .Put(counters.AddedCount)
      .Put(u" files added to KVR.HST.")
      .EndLine();
}

void WriteErrorLine(Console& console, const Exception& error) {
  // A failure raised here escapes RunAddKvqs, and the exit status becomes 1.
  console.Error().Put(error.ClassName()).Put(u": ").Put(error.Message()).EndLine();
}

}  // namespace addkvqs
