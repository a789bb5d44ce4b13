#include "tests/win32_walk/walk_runs.h"

#include <windows.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

namespace addkvqs::win32_walk {
namespace {

// A run that takes longer than this is stuck; it is ended and shows as
// having exited with no status of its own.
constexpr DWORD kGuardMilliseconds = 60000;

std::wstring Wide(const std::string& text) {
  return std::wstring(text.begin(), text.end());
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An inheritable handle of a file made for the child's stream.
HANDLE InheritableFile(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE handle = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  return handle;
}

// Under load, Wine now and then fails to bring up a new process and answers
// ERROR_INTERNAL_ERROR (1359) before any of the child's code has run; the
// start is then made again, a few times at most. Nothing of the tool has run
// by then, so no run is repeated.
bool StartChild(std::wstring& command_line, STARTUPINFOW& startup, PROCESS_INFORMATION& process) {
  constexpr int kStarts = 3;
  for (int start = 1;; ++start) {
    if (CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
      return true;
    }
    if (GetLastError() != ERROR_INTERNAL_ERROR || start == kStarts) return false;
    std::cerr << "walk: Wine could not start a child (error 1359); starting it again\n";
    Sleep(100);
  }
}

fault::ChildResult RunCaptured(const std::string& capture, std::wstring command_line) {
  const std::string out_path = capture + "\\out";
  const std::string err_path = capture + "\\err";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = InheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
  startup.hStdOutput = InheritableFile(out_path, GENERIC_WRITE, CREATE_ALWAYS);
  startup.hStdError = InheritableFile(err_path, GENERIC_WRITE, CREATE_ALWAYS);
  PROCESS_INFORMATION process{};
  const bool started = StartChild(command_line, startup, process);
  const DWORD start_error = GetLastError();
  CloseHandle(startup.hStdInput);
  CloseHandle(startup.hStdOutput);
  CloseHandle(startup.hStdError);
  if (!started) {
    throw std::runtime_error("cannot start the child: error " + std::to_string(start_error));
  }
  fault::ChildResult result;
  if (WaitForSingleObject(process.hProcess, kGuardMilliseconds) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    result.exit_status = static_cast<int>(code);
  } else {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  result.out = ReadAll(out_path);
  result.err = ReadAll(err_path);
  return result;
}

}  // namespace

std::string ProgramFolder() {
  char room[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, room, MAX_PATH);
  const std::string path(room, length);
  return path.substr(0, path.find_last_of('\\'));
}

ChildRun RunWalkChild(const std::string& capture, const std::string& target,
                      const std::vector<Plan>& plans) {
  const std::string record_path = capture + "\\record";
  DeleteFileA(record_path.c_str());
  std::wstring line = L"\"" + Wide(ProgramFolder()) + L"\\walk_child.exe\" \"" + Wide(record_path) +
                      L"\" \"" + Wide(target) + L"\"";
  for (const Plan& plan : plans) line += L" " + Wide(FormatPlan(plan));
  ChildRun run;
  run.result = RunCaptured(capture, line);
  if (GetFileAttributesA(record_path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    run.recorded = true;
    run.record = ParseRecord(ReadAll(record_path));
  }
  return run;
}

}  // namespace addkvqs::win32_walk
