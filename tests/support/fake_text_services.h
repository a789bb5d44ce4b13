// The in-memory text services of the tests: a small lower-case table, the
// ANSI code page a test chooses and converters for UTF-8 and four stand-in
// ANSI code pages. Nothing here asks the real system, so the text reads the
// same on every build.
#pragma once

#include <cstdint>
#include <vector>

#include "common/utf.h"
#include "platform/system_errors.h"
#include "platform/text_services.h"

namespace addkvqs::testing {

// The ANSI code page the fake reports unless a test sets another. Its table
// is a small stand-in: Latin-1, with the euro sign at 0x80 and no mapping at
// 0x81 (which decodes to U+FFFD); characters outside it encode as "?".
inline constexpr std::uint32_t kFakeAnsiCodePage = 1252;

// A second ANSI code page that holds every byte: each byte is the code unit
// of its value, and a code unit above FF encodes as "?". Where the save must
// be lossless for every such code unit, this is the one to report.
inline constexpr std::uint32_t kLatin1CodePage = 28591;

// Two stand-ins for a double-byte ANSI code page, alike but for a lead byte
// before a byte that cannot follow it. Bytes 00-7F are ASCII and A1-DF
// characters of one byte (U+FF61 on); 81-9F and E0-FC lead a character of
// two bytes, whose second byte is 40-7E or 80-FC. Pairs led by ED and EE
// read as the same characters as those led by FA and FB, which are what
// those characters write back as; pairs led by F0-F9, the bytes 80, A0 and
// FD-FF and a lead byte at the very end read as U+FFFD. Characters outside
// the code page encode as "?".
//
// In the first, a lead byte before a byte that cannot follow it reads as
// U+FFFD, and that byte is read on its own (as the Linux build's tables
// read it).
inline constexpr std::uint32_t kFakeDoubleByteCodePage = 932;
// In the second, a lead byte takes any byte but NUL after it for its
// second byte, a CR or an LF among them (as the Windows conversion does
// under Wine): a line break can vanish into a character.
inline constexpr std::uint32_t kFakeDoubleByteAnyTrailCodePage = 936;

class FakeTextServices : public TextServices {
 public:
  // A code page that cannot be opened fails with the text `errors` has for
  // its code.
  explicit FakeTextServices(SystemErrors& errors);

  // --- What a test sets up -------------------------------------------------
  std::uint32_t ansi_code_page = kFakeAnsiCodePage;
  // What UTF-8 encoding makes of a lone surrogate; the POSIX platform
  // unescapes the ones that carry a byte.
  LoneSurrogate utf8_lone_surrogates = LoneSurrogate::kReplace;

  // --- What the fake saw ---------------------------------------------------
  std::vector<std::uint32_t> opened_code_pages;  // usable or not

  // --- TextServices --------------------------------------------------------
  // ASCII, Latin-1 and the Greek capitals, each to its small letter.
  void LowerCase(std::u16string& text) override;
  std::uint32_t AnsiCodePage() override { return ansi_code_page; }
  // UTF-8, UTF-16 in name only, and the four stand-in ANSI code pages.
  std::unique_ptr<CodePageConverter> OpenCodePage(std::uint32_t code_page) override;

 private:
  class FakeConverter;
  SystemErrors& errors_;
};

}  // namespace addkvqs::testing
