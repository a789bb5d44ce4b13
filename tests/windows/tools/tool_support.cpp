/*
 * Carries a launch from file to exit code: ReadCommandLineFile turns the file's bytes into a wide
 * string, and RunAndWait starts the child with it and blocks until it ends. Failing to open the
 * file or start the child goes to Fail, which never returns, so callers get no error value to
 * test. WriteAll instead reports failure through its result.
 */
#include "tool_support.h"

#include <shellapi.h>

namespace tool {

std::vector<std::wstring> Arguments() {
  int count = 0;
  wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> arguments;
  if (split == nullptr) return arguments;
  // Starts at 1 to skip the program's name.
  for (int i = 1; i < count; ++i) arguments.emplace_back(split[i]);
  LocalFree(split);
  return arguments;
}

std::string ToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // The first call only measures and the second fills. With an explicit length no terminator is
  // counted, so a lone U+00E9 gives 2 bytes. Empty text returned earlier because the call rejects
  // a length of 0.
  const int count =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), count, nullptr, nullptr);
  return bytes;
}

std::wstring FromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), count);
  return wide;
}

bool WriteAll(HANDLE handle, std::string_view bytes) {
  // One call may take only part: if 4 of 10 bytes go out, the next round offers the other 6. A
  // write of 0 bytes counts as failure, or the loop might never end.
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written == 0) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

void Fail(const char* name, const std::string& what) {
  // Read before anything else, since the calls below may overwrite the last error.
  const DWORD code = GetLastError();
  WriteAll(GetStdHandle(STD_ERROR_HANDLE),
           std::string(name) + ": " + what + ", error " + std::to_string(code) + "\r\n");
  ExitProcess(kToolFailure);
}

std::wstring ReadCommandLineFile(const char* name, const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail(name, "cannot open " + ToUtf8(path));
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got != 0)
    bytes.append(buffer, got);
  CloseHandle(file);
  // Converted only once complete, because a multi-byte character may straddle two 4096-byte reads.
  return FromUtf8(bytes);
}

namespace {

// The child gets the handle only if it may be inherited.
HANDLE Inheritable(HANDLE handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  return handle;
}

}  // namespace

DWORD RunAndWait(const char* name, const std::wstring& program, std::wstring command_line,
                 HANDLE output) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // With this flag the child takes all three handles from the structure, so a null output means
  // none.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = Inheritable(GetStdHandle(STD_INPUT_HANDLE));
  startup.hStdOutput = Inheritable(output);
  startup.hStdError = Inheritable(GetStdHandle(STD_ERROR_HANDLE));
  PROCESS_INFORMATION process{};
  // The command line is passed in writable memory of its own, as the call
  // requires; the child still sees it unchanged.
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      nullptr, &startup, &process)) {
    Fail(name, "cannot start " + ToUtf8(program));
  }
  CloseHandle(process.hThread);
  // Without the wait, the exit code read below could be STILL_ACTIVE (259).
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = kToolFailure;
  if (!GetExitCodeProcess(process.hProcess, &code)) Fail(name, "no exit code");
  CloseHandle(process.hProcess);
  return code;
}

}  // namespace tool
