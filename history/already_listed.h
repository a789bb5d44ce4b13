// The already-listed filter: tells the scan which kvq files a history entry
// names already.
#pragma once

#include <string>
#include <string_view>

#include "history/history_file.h"
#include "history/path_set.h"
#include "history/run_context.h"

namespace addkvqs {

class AlreadyListedFilter {
 public:
  AlreadyListedFilter(RunContext& run, const History& history) : run_(run), history_(history) {}

  // IsAlreadyListed: true when a history entry names the file in the
  // directory; then the file has been counted and reported as skipped.
  // False has no effect at all.
  bool operator()(std::u16string_view directory, const DirectoryEntry& entry);

 private:
  void IndexHistoryOnFirstUse();

  RunContext& run_;
  const History& history_;
  bool indexed_ = false;
  // Every entry path, expanded against the current directory and
  // lower-cased. Neither the history nor the current directory changes while
  // the scan runs, so expanding each entry once gives the same answers as
  // expanding all of them again for every file.
  PathSet listed_paths_;
};

}  // namespace addkvqs
