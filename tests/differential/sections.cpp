/*
 * Writes the dump's lines for lower-casing, strict UTF-8 decoding and the ANSI code pages, by
 * running fixed sets of inputs through TextServices and handing input and result in hex to the
 * DumpWriter. The three public functions share no state; each walks its inputs in a fixed order,
 * and small helpers turn one input into one line. A code page that does not open leaves a single
 * line. Changing a loop bound, a table or the order of steps changes the dump, so both builds must
 * get the change together.
 */
#include "tests/differential/sections.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/code_pages.h"
#include "platform/succeeds.h"
#include "tests/differential/byte_strings.h"

namespace addkvqs::differential {
namespace {

// Supplementary capitals with a simple lower-case form (Deseret, Osage, Old
// Hungarian, Warang Citi, Medefaidrin, Adlam), and characters that must
// stay: a mathematical capital, two small letters and an emoji.
constexpr char32_t kSupplementary[] = {0x10400, 0x10427, 0x104B0, 0x10C80, 0x118A0, 0x16E40,
                                       0x1E900, 0x1D400, 0x10428, 0x1E922, 0x1F600};

// Strings whose units might be lower-cased together rather than one by one:
// a final sigma, the dotted capital I beside I, i and dotless i, a reversed
// surrogate pair.
const std::u16string kStrings[] = {u"\u03A3\u0391\u03A3", u"I\u0130i\u0131", u"\xDC00\xD801"};

// Supplementary characters to encode: a letter, an emoji and two CJK
// ideographs beyond the BMP.
constexpr char32_t kSupplementaryToEncode[] = {0x10400, 0x1F600, 0x20000, 0x2A6D6};

// The table's order is the order of the dump's page blocks. A double-byte page added here also
// needs its number in IsDoubleByte, or its two-byte inputs are left out.
constexpr std::uint32_t kCodePages[] = {874,  932,  936,  949,  950,  1250, 1251,
                                        1252, 1253, 1254, 1255, 1256, 1257, 1258};

bool IsDoubleByte(std::uint32_t code_page) {
  return code_page == 932 || code_page == 936 || code_page == 949 || code_page == 950;
}

// Expects a code point from 0x10000 to 0x10FFFF; below that the unsigned subtraction wraps round.
// For 0x1F600 the offset is 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten, 0x200,
// give DE00.
std::u16string SurrogatePair(char32_t code_point) {
  const char32_t offset = code_point - 0x10000;
  return {static_cast<char16_t>(0xD800 + (offset >> 10)),
          static_cast<char16_t>(0xDC00 + (offset & 0x3FF))};
}

void LowerOne(TextServices& services, DumpWriter& out, std::string_view section,
              std::u16string text) {
  // LowerCase changes the text in place, so the input's hex has to be taken first.
  const std::string input = HexOfUnits(text);
  services.LowerCase(text);
  out.Line(section, input, HexOfUnits(text));
}

void DecodeStrict(const CodePageConverter& utf8, DumpWriter& out, std::string_view section,
                  std::string_view bytes) {
  out.Line(section, HexOfBytes(bytes), ResultOfText(utf8.Decode(bytes, /*strict=*/true)));
}

void DecodeAll(const CodePageConverter& utf8, DumpWriter& out, std::string_view section,
               const std::vector<std::string>& strings) {
  for (const std::string& bytes : strings) DecodeStrict(utf8, out, section, bytes);
}

void DecodeAnsi(const CodePageConverter& converter, DumpWriter& out, std::string_view section,
                std::string_view bytes) {
  out.Line(section, HexOfBytes(bytes), ResultOfText(converter.Decode(bytes, /*strict=*/false)));
}

void DumpCodePage(TextServices& services, DumpWriter& out, std::uint32_t code_page) {
  const std::string number = std::to_string(code_page);
  std::unique_ptr<CodePageConverter> converter;
  // A page that does not open is recorded as 0 and ends here, since there is no converter to run
  // the sweeps on.
  const bool usable = Succeeds([&] { converter = services.OpenCodePage(code_page); });
  out.Line("usable", number, usable ? "1" : "0");
  if (!usable) return;

  const std::string single = "decode1-" + number;
  for (unsigned b = 0; b <= 0xFF; ++b) {
    DecodeAnsi(*converter, out, single, std::string(1, static_cast<char>(b)));
  }
  if (IsDoubleByte(code_page)) {
    const std::string pair = "decode2-" + number;
    // Leads below 0x80 are skipped; 128 leads with 256 trails give 32,768 lines for each
    // double-byte page.
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
      for (unsigned trail = 0; trail <= 0xFF; ++trail) {
        // The length is passed along because a zero trail byte would otherwise end the string.
        const char bytes[] = {static_cast<char>(lead), static_cast<char>(trail)};
        DecodeAnsi(*converter, out, pair, std::string_view(bytes, 2));
      }
    }
  }
  const std::string encode = "encode-" + number;
  // The counter is wider than char16_t so that the loop can end after 0xFFFF. Lone surrogates,
  // 0xD800 to 0xDFFF, are among the inputs.
  for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
    const std::u16string text(1, static_cast<char16_t>(unit));
    out.Line(encode, HexOfUnits(text), ResultOfBytes(converter->Encode(text)));
  }
  const std::string encode_pair = "encode2-" + number;
  for (char32_t code_point : kSupplementaryToEncode) {
    const std::u16string text = SurrogatePair(code_point);
    out.Line(encode_pair, HexOfUnits(text), ResultOfBytes(converter->Encode(text)));
  }
}

}  // namespace

void DumpLowerCase(TextServices& services, DumpWriter& out) {
  for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
    LowerOne(services, out, "lower", std::u16string(1, static_cast<char16_t>(unit)));
  }
  for (char32_t code_point : kSupplementary) {
    LowerOne(services, out, "lower-pair", SurrogatePair(code_point));
  }
  for (const std::u16string& text : kStrings) LowerOne(services, out, "lower-string", text);
}

void DumpStrictUtf8(TextServices& services, DumpWriter& out) {
  const std::unique_ptr<CodePageConverter> utf8 = services.OpenCodePage(kCodePageUtf8);
  for (unsigned b = 0; b <= 0xFF; ++b) {
    DecodeStrict(*utf8, out, "utf8-1", std::string(1, static_cast<char>(b)));
  }
  for (unsigned first = 0; first <= 0xFF; ++first) {
    for (unsigned second = 0; second <= 0xFF; ++second) {
      const char bytes[] = {static_cast<char>(first), static_cast<char>(second)};
      DecodeStrict(*utf8, out, "utf8-2", std::string_view(bytes, 2));
    }
  }
  // Covers the sixteen lead bytes of three-byte sequences with every pair of following bytes,
  // valid or not: 1,048,576 lines. A rest of 0x82AC after lead 0xE2 gives the bytes E2 82 AC.
  for (unsigned lead = 0xE0; lead <= 0xEF; ++lead) {
    for (unsigned rest = 0; rest <= 0xFFFF; ++rest) {
      const char bytes[] = {static_cast<char>(lead), static_cast<char>(rest >> 8),
                            static_cast<char>(rest & 0xFF)};
      DecodeStrict(*utf8, out, "utf8-3", std::string_view(bytes, 3));
    }
  }
  DecodeAll(*utf8, out, "utf8-4", FourByteGrid());
  DecodeAll(*utf8, out, "utf8-4", RandomFourByte(100000, 0x4B5651));
  DecodeAll(*utf8, out, "utf8-random", RandomMixed(100000, 0x485354));
}

void DumpCodePages(TextServices& services, DumpWriter& out) {
  for (std::uint32_t code_page : kCodePages) DumpCodePage(services, out, code_page);
}

}  // namespace addkvqs::differential
