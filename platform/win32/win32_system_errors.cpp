/*
 * Takes an error code's text from the shared SystemErrorText and sorts the code into a failure
 * kind; only two codes have their own kind.
 */
#include "platform/win32/win32_system_errors.h"

#include "platform/win32/windows_api.h"

namespace addkvqs::win32 {

std::u16string Win32SystemErrors::ErrorText(ErrorCode code) {
  return SystemErrorText(code);
}

FailureKind Win32SystemErrors::Classify(ErrorCode code) const {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return FailureKind::kFileNotFound;
    case ERROR_ACCESS_DENIED:
      return FailureKind::kAccessDenied;
    default:
      return FailureKind::kOther;
  }
}

}  // namespace addkvqs::win32
