// The system's text services: lower-casing, the ANSI code page and the
// conversions between a code page and UTF-16. Failures are raised as the
// file system's are (platform/file_system.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace addkvqs {

// The conversions between one code page and UTF-16, set up once and used
// for as many texts as a run has.
class CodePageConverter {
 public:
  virtual ~CodePageConverter() = default;
  // Bytes to text, or nothing where they cannot be read as the code page's
  // text: `strict` refuses bytes that are not valid in it, where the other
  // reading takes them leniently.
  virtual std::optional<std::u16string> Decode(std::string_view bytes, bool strict) const = 0;
  virtual std::string Encode(std::u16string_view text) const = 0;
};

class TextServices {
 public:
  virtual ~TextServices() = default;

  // Every code unit to its simple lower-case form, in place.
  virtual void LowerCase(std::u16string& text) = 0;
  virtual std::uint32_t AnsiCodePage() = 0;
  // The converter of a code page; the call fails where the system cannot
  // convert with it.
  virtual std::unique_ptr<CodePageConverter> OpenCodePage(std::uint32_t code_page) = 0;
};

}  // namespace addkvqs
