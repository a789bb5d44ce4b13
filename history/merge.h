// The merge procedure: registers the kvq files of a directory in the history
// file beside them.
#pragma once

#include <string_view>

#include "history/run_context.h"

namespace addkvqs {

// Loads KVR.HST of the target directory, appends an entry for every kvq file
// it does not name yet and, when it appended any, replaces the file through
// KVR.~ST keeping KVR.HST.BAK. Raises on any failure.
void AddKVQsToKVRHST(RunContext& run, std::u16string_view target_dir);

}  // namespace addkvqs
