// The process on Windows: its raw command line and the search for the host
// program.
#pragma once

#include "platform/process.h"

namespace addkvqs::win32 {

class Win32Process final : public Process {
 public:
  CommandLineArguments Arguments() override;
  bool IsWow64() override;
  std::u16string SearchExecutable(std::u16string_view name) override;
};

}  // namespace addkvqs::win32
