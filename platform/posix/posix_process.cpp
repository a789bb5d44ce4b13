#include "platform/posix/posix_process.h"

#include <sys/utsname.h>

#include "platform/posix/native_names.h"

namespace addkvqs::posix {

PosixProcess::PosixProcess(int argc, char** argv, FileSystem& files) : files_(files) {
  for (int i = 0; i < argc; ++i) arguments_.push_back(FromNative(argv[i]));
}

CommandLineArguments PosixProcess::Arguments() {
  return {std::nullopt, arguments_};
}

bool PosixProcess::IsWow64() {
  // On POSIX the question is simply whether the kernel is a 64-bit one.
  struct utsname name;
  if (uname(&name) != 0) ThrowLastErrno();
  const std::string_view machine = name.machine;
  return machine.find("64") != std::string_view::npos || machine == "s390x" || machine == "alpha";
}

}  // namespace addkvqs::posix
