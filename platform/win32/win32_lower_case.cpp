// Lower-casing, with the system's call found where loading it costs least.
#include <algorithm>

#include "platform/win32/win32_text_services.h"
#include "platform/win32/windows_api.h"

namespace addkvqs::win32 {
namespace {

using LowerCaseCall = decltype(&::CharLowerBuffW);

// CharLowerBuffW belongs to user32, and loading user32 is the dearest part
// of a short run: it brings up the window system's state for the process
// (about 45 ms per process under Wine, more than listing 10,000 files).
// Current systems (and Wine) export the same call from kernelbase, which
// every process has loaded, and it is taken from there; user32 is loaded
// only on systems where kernelbase lacks it, such as Windows 7.
LowerCaseCall FindLowerCaseCall() {
  const HMODULE kernelbase = GetModuleHandleW(L"kernelbase.dll");
  if (kernelbase != nullptr) {
    const FARPROC entry = GetProcAddress(kernelbase, "CharLowerBuffW");
    if (entry != nullptr) return EntryPointAs<LowerCaseCall>(entry);
  }
  // Stays loaded until the process ends, as a linked library would.
  const HMODULE user32 = LoadLibraryW(L"user32.dll");
  if (user32 == nullptr) ThrowLastError();
  const FARPROC entry = GetProcAddress(user32, "CharLowerBuffW");
  if (entry == nullptr) ThrowLastError();
  return EntryPointAs<LowerCaseCall>(entry);
}

// Found on first use, so that a run that compares no path loads nothing.
LowerCaseCall LowerCaseEntry() {
  static const LowerCaseCall entry = FindLowerCaseCall();
  return entry;
}

}  // namespace

void Win32TextServices::LowerCase(std::u16string& text) {
  const LowerCaseCall lower_case = LowerCaseEntry();
  // The call takes a count of at most a DWORD; strings that long come in
  // pieces.
  std::size_t done = 0;
  while (done < text.size()) {
    const std::size_t piece = std::min<std::size_t>(text.size() - done, MAXDWORD);
    lower_case(AsWide(text.data() + done), static_cast<DWORD>(piece));
    done += piece;
  }
}

}  // namespace addkvqs::win32
