#include "platform/win32/win32_calls.h"

namespace addkvqs::win32 {
namespace {

const Win32Calls kRealCalls{
    ::CreateFileW,
    ::DeleteFileW,
    ::ReadFile,
    ::WriteFile,
    ::FlushFileBuffers,
    ::CloseHandle,
    ::GetFileInformationByHandle,
    ::SetFilePointer,
    ::FindFirstFileW,
    ::FindNextFileW,
    ::GetFileAttributesW,
    ::SetCurrentDirectoryW,
    ::GetFullPathNameW,
    ::ReplaceFileW,
    ::MoveFileExW,
    ::MultiByteToWideChar,
    ::WideCharToMultiByte,
    ::GetCommandLineW,
};

// Defined after kRealCalls because it is initialized from it.
Win32Calls calls_in_force = kRealCalls;

}  // namespace

Win32Calls& Calls() {
  return calls_in_force;
}
const Win32Calls& RealCalls() {
  return kRealCalls;
}

}  // namespace addkvqs::win32
