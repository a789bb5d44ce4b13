// The process's raw command line.
#include "platform/win32/win32_process.h"

#include "platform/win32/win32_calls.h"
#include "platform/win32/windows_api.h"

namespace addkvqs::win32 {

CommandLineArguments Win32Process::Arguments() {
  const wchar_t* line = Calls().get_command_line();
  return {FromWide(line, std::wstring_view(line).size()), {}};
}

}  // namespace addkvqs::win32
