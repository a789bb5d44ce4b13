/*
 * Checks the converters that OpenCodePageConverter hands out by code page number, and the in-place
 * lower-casing of UTF-16 text. Tables pair bytes with text, and Decode and Encode are each held
 * against one side of the pair. Where bytes may not be printable, both sides pass through
 * ShowBytes. One test keeps a converter through many conversions and compares it with freshly
 * opened ones, because nothing that one call leaves behind may change the next.
 */
#include "platform/posix/code_page_converter.h"

#include <gtest/gtest.h>

#include "common/code_pages.h"
#include "tests/support/show.h"

namespace addkvqs::posix {
namespace {

using testing::Show;
using testing::ShowBytes;

// The pair must hold in both directions, so a case may only use bytes that come back unchanged;
// lossy input has its own tests below.
struct RoundTrip {
  std::uint32_t code_page;
  std::string bytes;
  std::u16string text;
};

TEST(CodePageConverter, EveryCodePageOfTheLocaleTableConvertsBothWays) {
  // Lengths need not match: in 932 the four bytes 82 A0 8A BF are two code units, while in 1252
  // the six bytes of the first case are six. The empty case must decode to an empty text, which
  // differs from std::nullopt.
  const RoundTrip cases[] = {
      {874, "\xA1 a", u"\u0E01 a"},
      {932, "\x82\xA0\x8A\xBF", u"\u3042\u6F22"},
      {936, "\xC4\xE3\xBA\xC3", u"\u4F60\u597D"},
      {949, "\xB0\xA1", u"\uAC00"},
      {950, "\xA4\xA4", u"\u4E2D"},
      {1250, "\x8A\xE8", u"\u0160\u010D"},
      {1251, "\xCF\xF0\xE8", u"\u041F\u0440\u0438"},
      {1252, "caf\xE9 \x80", u"caf\u00E9 \u20AC"},
      {1253, "\xE1\xC1", u"\u03B1\u0391"},
      {1254, "\xF0\xDD", u"\u011F\u0130"},
      {1255, "\xF9", u"\u05E9"},
      {1256, "\xC7", u"\u0627"},
      {1257, "\xE0", u"\u0105"},
      {1258, "\xFE", u"\u20AB"},
      {1252, "zf=@C:\\data\\a.kvq\r\n", u"zf=@C:\\data\\a.kvq\r\n"},
      {932, "", u""},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.code_page);
    const auto converter = OpenCodePageConverter(c.code_page);
    // The next lines dereference the pointer, so a null one has to end the test here.
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(converter->Decode(c.bytes, /*strict=*/false), c.text);
    EXPECT_EQ(ShowBytes(converter->Encode(c.text)), ShowBytes(c.bytes));
  }
}

TEST(CodePageConverter, UnknownCodePagesCannotConvert) {
  for (std::uint32_t code_page : {0u, 37u, 437u, 1200u, 9999u}) {
    SCOPED_TRACE(code_page);
    // The name lookup and the opening must agree: no name for the number, and a null pointer
    // instead of an exception.
    EXPECT_FALSE(ConverterNameFor(code_page).has_value());
    EXPECT_EQ(OpenCodePageConverter(code_page), nullptr);
  }
}

TEST(CodePageConverter, ACharacterTheCodePageCannotHoldBecomesAQuestionMark) {
  EXPECT_EQ(OpenCodePageConverter(1252)->Encode(u"a\u4F60"
                                                u"b"),
            "a?b");
  // 1255 has this letter as F9 in the table above, but what counts is the code page of the
  // converter in hand.
  EXPECT_EQ(OpenCodePageConverter(1251)->Encode(u"\u05E9"), "?");
  EXPECT_EQ(OpenCodePageConverter(932)->Encode(u"\u0E01"), "?");
}

// The two directions are not inverses for stray bytes: a lenient Decode turns FF into U+FFFD,
// while Encode makes FF from U+DCFF.
TEST(CodePageConverter, Utf8DecodesStrictlyOrWithReplacementAndEncodesStrayBytesBack) {
  const auto utf8 = OpenCodePageConverter(kCodePageUtf8);
  ASSERT_NE(utf8, nullptr);
  EXPECT_EQ(utf8->Decode("caf\xC3\xA9", /*strict=*/true), u"caf\u00E9");
  // One bad byte voids the whole result, the valid "a" before it included.
  EXPECT_EQ(utf8->Decode("a\xFF", /*strict=*/true), std::nullopt);
  EXPECT_EQ(utf8->Decode("a\xFF", /*strict=*/false), u"a\uFFFD");
  // A lone surrogate that carries a byte of a file name is that byte again;
  // any other becomes U+FFFD.
  EXPECT_EQ(ShowBytes(utf8->Encode(u"a\xDCFF\u00E9\xD800")),
            ShowBytes("a\xFF\xC3\xA9\xEF\xBF\xBD"));
}

TEST(CodePageConverter, DecodingGivesTheTableSubstituteWhateverEncodingSets) {
  const auto converter = OpenCodePageConverter(932);
  ASSERT_NE(converter, nullptr);
  // This call has to come before the Decode below, since its effect on the substitute is what the
  // test is about.
  EXPECT_EQ(converter->Encode(u"\u0E01"), "?");
  // This table's unmapped byte reads as U+001A; the substitute that
  // encoding sets would make it U+FFFD.
  EXPECT_EQ(converter->Decode("\x80", /*strict=*/false), u"\x1A");
}

// The order of the samples matters. A high surrogate kept from the first text would pair with the
// low one that opens the second, and a lead byte 82 kept from the first byte string would join the
// A0 after it into U+3042 in 932.
TEST(CodePageConverter, AConverterUsedBeforeGivesWhatAFreshOneGives) {
  // Texts that end in the middle of a character, so that what the last
  // conversion left behind would show in the next.
  const std::u16string texts[] = {u"a\xD800",
                                  u"\xDC00"
                                  u"b",
                                  u"\u3042\u0E01"};
  const std::string byte_strings[] = {"\x82", "\xA0", "\x82\xA0\x8A"};
  for (std::uint32_t code_page : {932u, 936u, 1252u}) {
    SCOPED_TRACE(code_page);
    const auto used = OpenCodePageConverter(code_page);
    ASSERT_NE(used, nullptr);
    // The second round encodes after decoding has run, so leftovers are also looked for across the
    // two directions.
    for (int round = 0; round < 2; ++round) {
      for (const std::u16string& text : texts) {
        SCOPED_TRACE(Show(text));
        // The expected value comes from a converter opened for this one call, so it cannot carry
        // leftovers itself.
        EXPECT_EQ(ShowBytes(used->Encode(text)),
                  ShowBytes(OpenCodePageConverter(code_page)->Encode(text)));
      }
      for (const std::string& bytes : byte_strings) {
        SCOPED_TRACE(ShowBytes(bytes));
        EXPECT_EQ(used->Decode(bytes, /*strict=*/false),
                  OpenCodePageConverter(code_page)->Decode(bytes, /*strict=*/false));
      }
    }
  }
}

struct LowerCase {
  const char* what;
  std::u16string text;
  std::u16string lowered;
};

TEST(LowerCaseCodeUnits, TakesEachCodeUnitToItsSimpleLowerCaseForm) {
  // The mapping is one code unit to one: U+0130 becomes a plain i without a combining dot, and
  // U+1E9E becomes U+00DF. The pair D801 DC00 stays because its halves are looked at singly.
  const LowerCase cases[] = {
      {"ASCII", u"C:\\DATA\\A.KVQ", u"c:\\data\\a.kvq"},
      {"I is always i", u"I", u"i"},
      {"dotted capital I", u"\u0130", u"i"},
      {"dotless small i stays", u"\u0131", u"\u0131"},
      {"Latin-1", u"\u00C0\u00C9\u00DE\u00D7\u00DF", u"\u00E0\u00E9\u00FE\u00D7\u00DF"},
      {"Greek, final sigma not applied", u"\u0391\u0392\u0393\u03A3", u"\u03B1\u03B2\u03B3\u03C3"},
      {"Cyrillic", u"\u041F\u0420\u0418\u0412\u0415\u0422\u0401",
       u"\u043F\u0440\u0438\u0432\u0435\u0442\u0451"},
      {"title case", u"\u01C5", u"\u01C6"},
      {"signs that are letters", u"\u2126\u212A\u1E9E", u"\u03C9k\u00DF"},
      {"full-width", u"\uFF21", u"\uFF41"},
      {"surrogates stay, even of a capital letter", u"\xD801\xDC00", u"\xD801\xDC00"},
      {"lone surrogates stay", u"\xDC80\xD800", u"\xDC80\xD800"},
      {"what has no lower case stays", u"0123 \\/:.~ abc\u00E9\u4F60\uFFFF",
       u"0123 \\/:.~ abc\u00E9\u4F60\uFFFF"},
  };
  for (const LowerCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The function changes its argument in place, so it gets a copy and the case keeps the
    // original for the length check.
    std::u16string text = c.text;
    LowerCaseCodeUnits(text);
    EXPECT_EQ(text, c.lowered) << Show(text);
    EXPECT_EQ(text.size(), c.text.size());
  }
}

}  // namespace
}  // namespace addkvqs::posix
