// What the small Windows test programs share: their own arguments, UTF-8
// to and from the system's wide strings, writing to a standard handle,
// reading a command line from a file, and starting a program with an exact
// command line.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace tool {

// Exit code of a tool that could not do what it was asked; the suite tells
// it from the tool's own 0.
inline constexpr DWORD kToolFailure = 127;

// The arguments after the program's name, split by the system's usual rules
// (the tools are started with plain arguments only).
std::vector<std::wstring> Arguments();

std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);

// Writes all bytes to the handle; false when the system refused.
bool WriteAll(HANDLE handle, std::string_view bytes);

// Reports "NAME: WHAT, error CODE" on standard error with the last error
// code, and ends the process with kToolFailure.
[[noreturn]] void Fail(const char* name, const std::string& what);

// The whole file as UTF-8 text, exactly as it is: no line end is dropped,
// so the command line is the file's bytes and nothing else.
std::wstring ReadCommandLineFile(const char* name, const std::wstring& path);

// Starts `program` with exactly `command_line` (the child's GetCommandLineW
// answers it unchanged), hands it this process's standard input and error
// and `output` as standard output (nullptr leaves it without one), waits
// for it and gives its exit code.
DWORD RunAndWait(const char* name, const std::wstring& program, std::wstring command_line,
                 HANDLE output);

}  // namespace tool
