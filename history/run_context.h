// What one run of the merge shares between its parts: the roles of the
// platform the history, the scan and the filter use, the reporter of each
// file and the two counters.
#pragma once

#include <cstdint>

#include "history/merge_reporter.h"
#include "platform/file_system.h"
#include "platform/system_errors.h"
#include "platform/text_services.h"

namespace addkvqs {

struct RunCounters {
  std::int32_t SkippedCount = 0;  // kvq files found already listed
  std::int32_t AddedCount = 0;    // history entries appended
};

struct RunContext {
  FileSystem& files;
  TextServices& text;
  SystemErrors& errors;
  MergeReporter& reporter;
  RunCounters& counters;
};

}  // namespace addkvqs
