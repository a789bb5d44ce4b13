// Code pages: the system's own conversions between a code page and UTF-16,
// each a call that counts and a call that converts. The system keeps no
// state for a code page, so a converter is the number it converts with,
// checked once when it is opened.
#include <climits>

#include "platform/win32/win32_calls.h"
#include "platform/win32/win32_text_services.h"
#include "platform/win32/windows_api.h"

namespace addkvqs::win32 {
namespace {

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

std::unique_ptr<CodePageConverter> Win32TextServices::OpenCodePage(std::uint32_t code_page) {
  CPINFO information;
  if (GetCPInfo(code_page, &information) == FALSE) ThrowLastError();
  return std::make_unique<Win32Converter>(code_page);
}

}  // namespace addkvqs::win32
