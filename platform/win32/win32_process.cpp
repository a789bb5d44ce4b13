// The process on Windows: its raw command line, the 64-bit probe and the
// executable search.
#include <vector>

#include "platform/system_platform.h"
#include "platform/win32/win32_calls.h"
#include "platform/win32/windows_api.h"

namespace addkvqs {
namespace {

using win32::FromWide;
using win32::ThrowLastError;

// Room for 32767 characters and the terminator.
constexpr DWORD kSearchRoom = 32768;

}  // namespace

// The raw command line is taken from the system; main's split is not used,
// and the search is the system's own.
SystemProcess::SystemProcess(int /*argc*/, char** /*argv*/, FileSystem& files) : files_(files) {}

CommandLineArguments SystemProcess::Arguments() {
  const wchar_t* line = win32::Calls().get_command_line();
  return {FromWide(line, std::wstring_view(line).size()), {}};
}

bool SystemProcess::IsWow64() {
  // A 64-bit process is never under WoW64, so the call would answer false
  // on 64-bit Windows and send the search to the 32-bit host; such a build
  // runs only on a 64-bit system and answers for it without asking.
#if defined(_WIN64)
  return true;
#else
  // A 32-bit process asks the system where it offers the question; kernel32
  // is loaded in every process.
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) ThrowLastError();
  const FARPROC entry = GetProcAddress(kernel32, "IsWow64Process");
  // Older systems have no such entry point: they count as 32-bit.
  if (entry == nullptr) return false;
  const auto is_wow64_process = win32::EntryPointAs<decltype(&::IsWow64Process)>(entry);
  BOOL flag = FALSE;
  if (!is_wow64_process(GetCurrentProcess(), &flag)) ThrowLastError();
  return flag != FALSE;
#endif
}

std::u16string SystemProcess::SearchExecutable(std::u16string_view name) {
  std::vector<wchar_t> room(kSearchRoom);
  // No search path of our own and no default extension: the system's
  // standard search order applies. Where the name starts in the answer is
  // not asked.
  const DWORD length =
      SearchPathW(nullptr, win32::ToWide(name).c_str(), nullptr, kSearchRoom, room.data(), nullptr);
  // 0 is not found; a length beyond the room would leave nothing usable.
  if (length == 0 || length >= kSearchRoom) return {};
  return FromWide(room.data(), length);
}

}  // namespace addkvqs
