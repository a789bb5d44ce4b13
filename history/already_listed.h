// The already-listed filter: tells the scan which kvq files a history entry
// names already, and counts and reports each of them as skipped.
#pragma once

#include <cstddef>
#include <string_view>

#include "history/listed/listed_paths.h"
#include "history/run_context.h"
#include "history/scan.h"
#include "history/text/loaded_lines.h"

namespace addkvqs {

// The index keeps what it made for each entry the scan read ahead under
// that entry's slot, until the question about it comes.
static_assert(ListedPaths::kReadAheadSlots == kScanLookAhead);

class AlreadyListedFilter {
 public:
  AlreadyListedFilter(RunContext& run, const LoadedLines& loaded)
      : run_(run), listed_(run.files, run.text, loaded) {}

  // The slot of an entry that the scan did not read ahead.
  static constexpr std::size_t kNotReadAhead = ListedPaths::kNotReadAhead;

  // IsAlreadyListed: true when a history entry names the file in the
  // directory; then the file has been counted and reported as skipped.
  // False has no effect at all. `slot` is the one the scan read the entry
  // ahead in, or kNotReadAhead.
  bool operator()(std::u16string_view directory, const DirectoryEntry& entry,
                  std::size_t slot = kNotReadAhead) {
    if (!listed_.Names(directory, entry.name, slot)) return false;
    ++run_.counters.SkippedCount;
    run_.reporter.FileSkipped(entry.name);
    return true;
  }
  // Told of each entry the scan read ahead (see ListedPaths::LookAhead).
  void LookAhead(std::u16string_view directory, const DirectoryEntry& entry, std::size_t slot) {
    listed_.LookAhead(directory, entry.name, slot);
  }

 private:
  RunContext& run_;
  ListedPaths listed_;
};

}  // namespace addkvqs
