// What one run of the merge shares between its parts: the platform, the
// reporter of each file and the two counters.
#pragma once

#include <cstdint>

#include "history/merge_reporter.h"
#include "platform/platform.h"

namespace addkvqs {

struct RunCounters {
  std::int32_t SkippedCount = 0;  // kvq files found already listed
  std::int32_t AddedCount = 0;    // history entries appended
};

struct RunContext {
  Platform& platform;
  MergeReporter& reporter;
  RunCounters& counters;
};

}  // namespace addkvqs
