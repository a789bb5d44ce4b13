// errno values: raised, told in words, and what they mean to the tool.
#include "platform/posix/posix_errors.h"

#include <cstring>

#include "common/error_messages.h"
#include "platform/posix/native_names.h"
#include "platform/system_platform.h"

namespace addkvqs {
namespace posix {

std::u16string ErrnoText(int error) {
  const char* text = std::strerror(error);
  if (text == nullptr || std::strncmp(text, "Unknown error", 13) == 0) return {};
  return FromNative(text);
}

void ThrowErrno(int error) {
  throw MakeOSError(static_cast<ErrorCode>(error), ErrnoText(error));
}

}  // namespace posix

std::u16string SystemErrorCodes::ErrorText(ErrorCode code) {
  return posix::ErrnoText(static_cast<int>(code));
}

FailureKind SystemErrorCodes::Classify(ErrorCode code) const {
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

}  // namespace addkvqs
