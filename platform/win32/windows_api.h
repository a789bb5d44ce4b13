// The Windows headers for the Win32 layer, trimmed to what it needs, and the
// small helpers every file of the layer shares: copies and views between the
// tool's UTF-16 strings and the system's wide strings, handles closed by
// scope, and raising a failed call as EOSError.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "common/errors.h"

namespace addkvqs::win32 {

// wchar_t and char16_t are distinct types of the same size on Windows, both
// holding UTF-16 code units.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide strings are UTF-16");

// A terminated copy of the text for a call that takes a wide string.
std::wstring ToWide(std::u16string_view text);
std::u16string FromWide(const wchar_t* text, std::size_t length);

// The code units of one of the tool's strings as the wide characters a call
// reads or fills, without a copy: on the calls that run for every file and
// every history line, a copy each way is a heap block each way. Only the
// system's code, which no compiler here sees, reads or writes through them.
inline wchar_t* AsWide(char16_t* units) {
  return reinterpret_cast<wchar_t*>(units);
}
inline const wchar_t* AsWide(const char16_t* units) {
  return reinterpret_cast<const wchar_t*>(units);
}

// The system's message text for an error code, untrimmed; empty when it
// has none.
std::u16string SystemErrorText(ErrorCode code);

// Raises EOSError for the code with the system's text for it.
[[noreturn]] void ThrowError(ErrorCode code);
// Raises EOSError for the last error code of the calling thread.
[[noreturn]] void ThrowLastError();

// An entry point found with GetProcAddress, as the type of the call it is.
// Through the generic function pointer type, which converts to any other
// without a warning about the signature.
template <typename Call>
Call EntryPointAs(FARPROC entry) {
  return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(entry));
}

// A handle that is closed when it goes out of scope.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle();
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  bool IsValid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace addkvqs::win32
