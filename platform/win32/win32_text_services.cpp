// The text services on Windows: the system's lower-casing, with its call
// found where loading it costs least, and its code pages, each converted
// with a call that counts and a call that converts. The system keeps no
// state for a code page, so a converter is the number it converts with,
// checked once when it is opened.
#include <algorithm>
#include <climits>

#include "platform/system_platform.h"
#include "platform/win32/win32_calls.h"
#include "platform/win32/windows_api.h"

namespace addkvqs {
namespace {

using win32::AsWide;
using win32::Calls;
using win32::ThrowLastError;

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
    if (entry != nullptr) return win32::EntryPointAs<LowerCaseCall>(entry);
  }
  // Stays loaded until the process ends, as a linked library would.
  const HMODULE user32 = LoadLibraryW(L"user32.dll");
  if (user32 == nullptr) ThrowLastError();
  const FARPROC entry = GetProcAddress(user32, "CharLowerBuffW");
  if (entry == nullptr) ThrowLastError();
  return win32::EntryPointAs<LowerCaseCall>(entry);
}

class Win32Converter final : public CodePageConverter {
 public:
  explicit Win32Converter(std::uint32_t code_page) : code_page_(code_page) {}

  std::optional<std::u16string> Decode(std::string_view bytes, bool strict) const override {
    if (bytes.empty()) return std::u16string();
    // The calls count in int; the history file is refused long before that.
    if (bytes.size() > INT_MAX) return std::nullopt;
    const int size = static_cast<int>(bytes.size());
    const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
    const int count =
        Calls().multi_byte_to_wide_char(code_page_, flags, bytes.data(), size, nullptr, 0);
    if (count <= 0) return std::nullopt;
    std::u16string text(static_cast<std::size_t>(count), u'\0');
    const int made = Calls().multi_byte_to_wide_char(code_page_, flags, bytes.data(), size,
                                                     AsWide(text.data()), count);
    if (made <= 0) return std::nullopt;
    text.resize(static_cast<std::size_t>(made));
    return text;
  }

  std::string Encode(std::u16string_view text) const override {
    if (text.empty() || text.size() > INT_MAX) return {};
    const wchar_t* const wide = AsWide(text.data());
    const int size = static_cast<int>(text.size());
    // No default character and no used-default flag: what the code page
    // cannot hold becomes its best-fit character, else its own default
    // character.
    const int count =
        Calls().wide_char_to_multi_byte(code_page_, 0, wide, size, nullptr, 0, nullptr, nullptr);
    // A conversion the system refuses is never taken for empty text: an
    // empty history file or console line would be written in its place.
    if (count <= 0) ThrowLastError();
    std::string bytes(static_cast<std::size_t>(count), '\0');
    const int made = Calls().wide_char_to_multi_byte(code_page_, 0, wide, size, bytes.data(), count,
                                                     nullptr, nullptr);
    if (made <= 0) ThrowLastError();
    bytes.resize(static_cast<std::size_t>(made));
    return bytes;
  }

 private:
  std::uint32_t code_page_;
};

}  // namespace

std::uint32_t ReadAnsiCodePage() {
  return GetACP();
}

void SystemTextServices::LowerCase(std::u16string& text) {
  // Found on first use, so that a run that compares no path loads nothing.
  static const LowerCaseCall lower_case = FindLowerCaseCall();
  // The call takes a count of at most a DWORD; strings that long come in
  // pieces.
  std::size_t done = 0;
  while (done < text.size()) {
    const std::size_t piece = std::min<std::size_t>(text.size() - done, MAXDWORD);
    lower_case(AsWide(text.data() + done), static_cast<DWORD>(piece));
    done += piece;
  }
}

std::unique_ptr<CodePageConverter> SystemTextServices::OpenCodePage(std::uint32_t code_page) {
  CPINFO information;
  if (GetCPInfo(code_page, &information) == FALSE) ThrowLastError();
  return std::make_unique<Win32Converter>(code_page);
}

}  // namespace addkvqs
