/*
 * Copies strings between the two UTF-16 types and turns failed Win32 calls into exceptions:
 * ThrowLastError reads the thread's error code, ThrowError adds its message text, and MakeOSError
 * builds what is thrown.
 */
#include "platform/win32/windows_api.h"

#include "common/error_messages.h"
#include "platform/system_platform.h"
#include "platform/win32/win32_calls.h"

namespace addkvqs {
namespace win32 {

std::wstring ToWide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

std::u16string FromWide(const wchar_t* text, std::size_t length) {
  return std::u16string(text, text + length);
}

std::u16string SystemErrorText(ErrorCode code) {
  wchar_t* text = nullptr;
  // With the buffer allocated by the call, the buffer argument receives the
  // pointer to it.
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                         FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // Still null when the call failed, as for a code without a message; otherwise the buffer is ours
  // to release with LocalFree.
  if (text == nullptr) return {};
  const std::u16string message = FromWide(text, length);
  LocalFree(text);
  return message;
}

void ThrowError(ErrorCode code) {
  throw MakeOSError(code, SystemErrorText(code));
}

void ThrowLastError() {
  // The code is read before anything else runs, since fetching the text calls the system and can
  // change it.
  ThrowError(GetLastError());
}

ScopedHandle::~ScopedHandle() {
  // Win32 calls report failure with either null or INVALID_HANDLE_VALUE, and neither may be
  // closed.
  if (IsValid()) Calls().close_handle(handle_);
}

}  // namespace win32

// What the error codes mean, next to where they are raised.
std::u16string SystemErrorCodes::ErrorText(ErrorCode code) {
  return win32::SystemErrorText(code);
}

FailureKind SystemErrorCodes::Classify(ErrorCode code) const {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return FailureKind::kFileNotFound;
    case ERROR_ACCESS_DENIED:
      return FailureKind::kAccessDenied;
    default:
      return FailureKind::kOther;
  }
}

}  // namespace addkvqs
