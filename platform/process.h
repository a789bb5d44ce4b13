// The process as the system started it: its arguments, and what the search
// for the host program asks of the system. Failures are raised as the file
// system's are (platform/file_system.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace addkvqs {

// The arguments as the system hands them over: the raw command line where
// the system keeps one, else the list already split.
struct CommandLineArguments {
  std::optional<std::u16string> raw_command_line;
  std::vector<std::u16string> split;
};

class Process {
 public:
  virtual ~Process() = default;

  virtual CommandLineArguments Arguments() = 0;
  // True where the 64-bit host executable is the one to look for.
  virtual bool IsWow64() = 0;
  // The full path of the first file of that name along the search order, or
  // empty where there is none.
  virtual std::u16string SearchExecutable(std::u16string_view name) = 0;
};

}  // namespace addkvqs
