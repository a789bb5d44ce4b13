#include "app/run_report.h"

namespace addkvqs {
namespace {

// A file line: its prefix, then the bare file name.
void WriteFileLine(Console& console, std::string_view prefix, std::u16string_view file_name) {
  console.Output().Put(prefix).Put(file_name).EndLine();
}

}  // namespace

void ConsoleMergeReporter::FileSkipped(std::u16string_view file_name) {
  WriteFileLine(console_, "Skipping: ", file_name);
}

void ConsoleMergeReporter::FileAdded(std::u16string_view file_name) {
  WriteFileLine(console_, "Adding:   ", file_name);
}

void ConsoleMergeReporter::WaitForReports() {
  console_.Output().WaitUntilWritten();
}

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
  console.Error().Put(error.ClassName()).Put(u": ").Put(error.Message()).EndLine();
}

}  // namespace addkvqs
