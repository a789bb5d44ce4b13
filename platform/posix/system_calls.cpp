#include "platform/posix/system_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace addkvqs::posix {
namespace {

const SystemCalls kRealCalls{
    [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    ::read,
    ::write,
    ::fsync,
    ::close,
    [](int descriptor, struct stat* status) { return ::fstat(descriptor, status); },
    ::fchown,
    ::fchmod,
    ::poll,
    ::lseek,
    [](int descriptor, int command, int argument) {
      return ::fcntl(descriptor, command, argument);
    },
    [](const char* path, struct stat* status) { return ::stat(path, status); },
    [](const char* path, struct stat* status) { return ::lstat(path, status); },
    ::link,
    ::linkat,
    ::rename,
    ::unlink,
    ::opendir,
    ::readdir,
    [](int descriptor, void* into, size_t size) {
      return static_cast<ssize_t>(::syscall(SYS_getdents64, descriptor, into, size));
    },
};

// A copy, so replacing a member here leaves kRealCalls intact for wrapping or restoring.
SystemCalls calls_in_force = kRealCalls;

}  // namespace

SystemCalls& Calls() {
  return calls_in_force;
}
const SystemCalls& RealCalls() {
  return kRealCalls;
}

}  // namespace addkvqs::posix
