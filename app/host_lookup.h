// Finds the host program's executable along the system's search order.
#pragma once

#include <string>
#include <string_view>

#include "common/path_style.h"
#include "platform/process.h"

namespace addkvqs {

inline constexpr std::u16string_view kHost64Executable = u"KVR64.EXE";
inline constexpr std::u16string_view kHost32Executable = u"KVR.EXE";

// The full path of KVR64.EXE on a 64-bit system, else of KVR.EXE, or empty
// when it is not found. Every failure is raised as Exception "Could not find
// %s!" with the original as inner error.
std::u16string FindHostExecutable(Process& process);

// Everything up to and including the last separator of the host path.
std::u16string HostDirectory(const PathStyle& style, std::u16string_view host_path);

}  // namespace addkvqs
