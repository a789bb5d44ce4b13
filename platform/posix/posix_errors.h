// errno values as the tool's errors: raised as EOSError with the C
// library's text.
#pragma once

#include <cerrno>
#include <string>

#include "common/errors.h"

namespace addkvqs::posix {

// Raises EOSError for an errno value with its text.
[[noreturn]] void ThrowErrno(int error);
[[noreturn]] inline void ThrowLastErrno() {
  ThrowErrno(errno);
}

// The C library's text for an errno value, empty for an unknown one.
std::u16string ErrnoText(int error);

}  // namespace addkvqs::posix
