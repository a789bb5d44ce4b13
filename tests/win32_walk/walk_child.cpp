// walk_child: the tool's run on a fault table of the test's choosing.
//
//   walk_child RECORD_FILE TARGET_DIRECTORY [PLAN...]
//
// Puts the counting table in force with the plans (see win32_faults.h),
// hands the tool the command line "addkvqs TARGET_DIRECTORY" and runs it as
// its main does; afterwards writes what it saw of its calls to RECORD_FILE.
// A plan that stops the process leaves no record. Exits with the tool's
// status, 64 when its own command line is wrong.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/entry.h"
#include "platform/system_platform.h"
#include "platform/win32/win32_calls.h"
#include "tests/win32_walk/win32_faults.h"

// The shell's split of the command line; linked from shell32.
#include <shellapi.h>

namespace {

constexpr int kUsageStatus = 64;

std::wstring tool_command_line;

LPWSTR WINAPI ToolCommandLine() {
  return tool_command_line.data();
}

std::string Narrow(const std::wstring& text) {
  std::string bytes;
  for (const wchar_t c : text) bytes += static_cast<char>(c);
  return bytes;
}

int RunTool() {
  addkvqs::SystemPlatform system(0, nullptr);
  const addkvqs::Platform platform = system.Roles();
  addkvqs::Console console(platform.streams, platform.text, platform.errors);
  int status = 1;
  try {
    status = addkvqs::RunAddKvqs(platform, console);
  } catch (...) {
    status = 1;
  }
  console.FlushAtExit();
  return status;
}

}  // namespace

int main() {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr || count < 3) return kUsageStatus;
  std::vector<addkvqs::win32_walk::Plan> plans;
  for (int i = 3; i < count; ++i) {
    const auto plan = addkvqs::win32_walk::ParsePlan(Narrow(words[i]));
    if (!plan) return kUsageStatus;
    plans.push_back(*plan);
  }
  const std::wstring record_path = words[1];
  tool_command_line = L"addkvqs \"" + std::wstring(words[2]) + L"\"";
  LocalFree(words);
  addkvqs::win32::Calls().get_command_line = ToolCommandLine;
  addkvqs::win32_walk::Install(std::move(plans));
  const int status = RunTool();
  std::ofstream(std::filesystem::path(record_path), std::ios::binary)
      << addkvqs::win32_walk::FormatRecord(addkvqs::win32_walk::RecordSoFar());
  return status;
}
