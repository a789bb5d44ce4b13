// What one run of the tool shares between its parts: the platform, the two
// console streams and the two counters.
#pragma once

#include <cstdint>

#include "common/console.h"
#include "platform/platform.h"

namespace addkvqs {

struct RunCounters {
  std::int32_t SkippedCount = 0;  // kvq files found already listed
  std::int32_t AddedCount = 0;    // history entries appended
};

struct RunContext {
  Platform& platform;
  Console& console;
  RunCounters& counters;
};

// A "Skipping: " or "Adding:   " line: the prefix, then the bare file name.
inline constexpr std::u16string_view kSkippingPrefix = u"Skipping: ";
inline constexpr std::u16string_view kAddingPrefix = u"Adding:   ";
inline void WriteFileLine(RunContext& run, std::u16string_view prefix,
                          std::u16string_view file_name) {
  run.console.Output().Put(prefix).Put(file_name).EndLine();
}

}  // namespace addkvqs
