// The process on POSIX systems: main's arguments, the kernel's word size
// and the search for an executable.
#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/process.h"

namespace addkvqs::posix {

class PosixProcess final : public Process {
 public:
  // `files` gives the current directory the search looks in.
  PosixProcess(int argc, char** argv, FileSystem& files);

  CommandLineArguments Arguments() override;
  bool IsWow64() override;
  // The program's own directory, the current directory, then PATH.
  std::u16string SearchExecutable(std::u16string_view name) override;

 private:
  std::vector<std::u16string> arguments_;
  FileSystem& files_;
};

}  // namespace addkvqs::posix
