#include "platform/posix/posix_system_errors.h"

#include <cerrno>
#include <cstring>

#include "platform/posix/native_names.h"

namespace addkvqs::posix {

std::u16string ErrnoText(int error) {
  const char* text = std::strerror(error);
  if (text == nullptr || std::strncmp(text, "Unknown error", 13) == 0) return {};
  return FromNative(text);
}

void ThrowErrno(int error) {
  throw MakeOSError(static_cast<ErrorCode>(error), ErrnoText(error));
}

std::u16string PosixSystemErrors::ErrorText(ErrorCode code) {
  return ErrnoText(static_cast<int>(code));
}

FailureKind PosixSystemErrors::Classify(ErrorCode code) const {
  switch (code) {
    case ENOENT:
      return FailureKind::kFileNotFound;
    case EACCES:
    case EPERM:
      return FailureKind::kAccessDenied;
    default:
      return FailureKind::kOther;
  }
}

}  // namespace addkvqs::posix
