// rawlaunch: runs a program with an exact command line, which no shell or
// launcher on the way could keep as written.
//
//   rawlaunch [--no-stdout] PROGRAM COMMAND_LINE_FILE
//
// COMMAND_LINE_FILE holds the command line in UTF-8, byte for byte (no line
// end of its own). The child inherits standard input and error, and
// standard output unless --no-stdout starts it without one. Exits with the
// child's exit code, 127 when it could not be started.
#include "tool_support.h"

int main() {
  constexpr const char* kName = "rawlaunch";
  std::vector<std::wstring> arguments = tool::Arguments();
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!arguments.empty() && arguments.front() == L"--no-stdout") {
    output = nullptr;
    arguments.erase(arguments.begin());
  }
  if (arguments.size() != 2) {
    SetLastError(ERROR_BAD_ARGUMENTS);
    tool::Fail(kName, "usage: rawlaunch [--no-stdout] PROGRAM COMMAND_LINE_FILE");
  }
  const std::wstring command_line = tool::ReadCommandLineFile(kName, arguments[1]);
  return static_cast<int>(tool::RunAndWait(kName, arguments[0], command_line, output));
}
