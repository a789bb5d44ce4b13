/*
 * Each loop steps past what one system call transferred and calls again for the rest, so a short
 * transfer is not an error.
 */
#include "platform/posix/descriptor_io.h"

#include <cerrno>

#include "platform/posix/native_names.h"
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

void WriteFully(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = Calls().write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A zero result sets no errno, and retrying it could loop forever.
    if (written <= 0) ThrowErrno(written < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace addkvqs::posix
