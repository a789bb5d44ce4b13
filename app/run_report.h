// The lines that end a run: the summary on standard output, or the error
// line on standard error.
#pragma once

#include "common/console.h"
#include "common/errors.h"
#include "history/run_context.h"

namespace addkvqs {

// "N files found; M files added to KVR.HST."
void WriteSummaryLine(Console& console, const RunCounters& counters);
// The class name, ": " and the message, unchanged.
void WriteErrorLine(Console& console, const Exception& error);

}  // namespace addkvqs
