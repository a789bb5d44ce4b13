// Finds the host program's executable along the system's search order.
#pragma once

#include <string>

#include "platform/process.h"

namespace addkvqs {

// The full path of KVR64.EXE on a 64-bit system, else of KVR.EXE, or empty
// when it is not found. Every failure is raised as Exception "Could not find
// %s!" with the original as inner error.
std::u16string FindHostExecutable(Process& process);

}  // namespace addkvqs
