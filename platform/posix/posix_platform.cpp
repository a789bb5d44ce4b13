#include "platform/posix/posix_platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/posix/ansi_code_page.h"
#include "platform/posix/system_calls.h"

namespace addkvqs {

std::unique_ptr<SystemPlatform> MakeSystemPlatform(int argc, char** argv) {
  return std::make_unique<posix::PosixPlatform>(argc, argv);
}

namespace posix {
namespace {

// A standard descriptor that is not open is taken by /dev/null, so that no
// file the run opens can receive console bytes; answers whether it was
// missing.
bool ReserveIfClosed(int descriptor) {
  if (Calls().fcntl(descriptor, F_GETFD, 0) != -1 || errno != EBADF) return false;
  const int placeholder = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (placeholder >= 0 && placeholder != descriptor) {
    dup2(placeholder, descriptor);
    close(placeholder);
  }
  return true;
}

// The standard streams with their descriptors taken; and since a closed
// pipe is a failed write, not the end of the process, SIGPIPE is ignored.
PosixStdStreams ReservedStdStreams() {
  ReserveIfClosed(0);
  const bool output_missing = ReserveIfClosed(1);
  const bool error_missing = ReserveIfClosed(2);
  std::signal(SIGPIPE, SIG_IGN);
  return PosixStdStreams(output_missing, error_missing);
}

}  // namespace

PosixPlatform::PosixPlatform(int argc, char** argv)
    : streams_(ReservedStdStreams()),
      text_(AnsiCodePageForLocale(LocaleFromEnvironment())),
      process_(argc, argv, files_) {}

}  // namespace posix
}  // namespace addkvqs
