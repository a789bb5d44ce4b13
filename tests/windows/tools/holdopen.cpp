// holdopen: keeps a file open the way another program would while a program
// runs, so that the program meets the file held.
//
//   holdopen PATH ACCESS SHARE PROGRAM COMMAND_LINE_FILE
//
// ACCESS is r, w or rw; SHARE is "none" or any of r, w and d (read, write
// and delete sharing). The file must exist. It is opened before the child
// starts and closed only after the child has ended, so the child sees it
// held from its first instruction to its last. The child is run as by
// rawlaunch; exits with its exit code, 127 when something failed.
#include "tool_support.h"

namespace {

constexpr const char* kName = "holdopen";

DWORD AccessFrom(const std::wstring& text) {
  if (text == L"r") return GENERIC_READ;
  if (text == L"w") return GENERIC_WRITE;
  if (text == L"rw") return GENERIC_READ | GENERIC_WRITE;
  SetLastError(ERROR_BAD_ARGUMENTS);
  tool::Fail(kName, "ACCESS is r, w or rw");
}

DWORD ShareFrom(const std::wstring& text) {
  if (text == L"none") return 0;
  DWORD share = 0;
  for (const wchar_t c : text) {
    if (c == L'r') {
      share |= FILE_SHARE_READ;
    } else if (c == L'w') {
      share |= FILE_SHARE_WRITE;
    } else if (c == L'd') {
      share |= FILE_SHARE_DELETE;
    } else {
      SetLastError(ERROR_BAD_ARGUMENTS);
      tool::Fail(kName, "SHARE is none or letters of r, w, d");
    }
  }
  return share;
}

}  // namespace

int main() {
  const std::vector<std::wstring> arguments = tool::Arguments();
  if (arguments.size() != 5) {
    SetLastError(ERROR_BAD_ARGUMENTS);
    tool::Fail(kName, "usage: holdopen PATH ACCESS SHARE PROGRAM COMMAND_LINE_FILE");
  }
  const HANDLE held =
      CreateFileW(arguments[0].c_str(), AccessFrom(arguments[1]), ShareFrom(arguments[2]), nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) tool::Fail(kName, "cannot open " + tool::ToUtf8(arguments[0]));
  const std::wstring command_line = tool::ReadCommandLineFile(kName, arguments[4]);
  const DWORD code =
      tool::RunAndWait(kName, arguments[3], command_line, GetStdHandle(STD_OUTPUT_HANDLE));
  CloseHandle(held);
  return static_cast<int>(code);
}
