#include "platform/posix/descriptor_io.h"

#include <poll.h>

#include <cerrno>

#include "platform/posix/posix_errors.h"
#include "platform/posix/system_calls.h"

namespace addkvqs::posix {

std::size_t ReadFully(int descriptor, char* into, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = Calls().read(descriptor, into + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowLastErrno();
    // With `count` 10, reads of 6 and then 0 return 6.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

namespace {

bool WouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK;
}

// Waits until the descriptor takes bytes again, or reports why it never
// will: the write that follows then fails with that.
void WaitUntilWritable(int descriptor) {
  struct pollfd wanted = {descriptor, POLLOUT, 0};
  while (Calls().poll(&wanted, 1, -1) < 0) {
    if (errno != EINTR) ThrowLastErrno();
  }
}

}  // namespace

void WriteFully(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = Calls().write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A pipe or socket left non-blocking by whoever started the run is full
    // for now; its reader takes the rest in its own time.
    if (written < 0 && WouldBlock(errno)) {
      WaitUntilWritable(descriptor);
      continue;
    }
    if (written <= 0) ThrowErrno(written < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace addkvqs::posix
