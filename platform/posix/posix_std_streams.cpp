// The standard streams on POSIX systems: descriptors 1 and 2.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "common/code_pages.h"
#include "platform/posix/descriptor_io.h"
#include "platform/posix/system_calls.h"
#include "platform/system_platform.h"

namespace addkvqs {
namespace {

using posix::Calls;

int DescriptorOf(StdStream stream) {
  return stream == StdStream::kOutput ? 1 : 2;
}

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

}  // namespace

// Since a closed pipe is a failed write, not the end of the process,
// SIGPIPE is ignored. Console text is UTF-8 on every kind of handle, so the
// ANSI code page is not asked.
SystemStdStreams::SystemStdStreams(std::uint32_t ansi_code_page) : ansi_code_page_(ansi_code_page) {
  ReserveIfClosed(0);
  output_missing_ = ReserveIfClosed(1);
  error_missing_ = ReserveIfClosed(2);
  std::signal(SIGPIPE, SIG_IGN);
}

StreamInfo SystemStdStreams::DescribeStream(StdStream stream) {
  if (stream == StdStream::kOutput ? output_missing_ : error_missing_) return {};
  struct stat status;
  if (Calls().fstat(DescriptorOf(stream), &status) != 0) return {};
  const StreamKind kind =
      S_ISCHR(status.st_mode) ? StreamKind::kCharacterDevice : StreamKind::kOther;
  return {kind, kCodePageUtf8};
}

void SystemStdStreams::WriteStream(StdStream stream, std::string_view bytes) {
  posix::WriteFully(DescriptorOf(stream), bytes);
}

// A write of a standard stream is a system call on its own descriptor.
bool SystemStdStreams::CanWriteStreamsFromAnotherThread() {
  return true;
}

}  // namespace addkvqs
