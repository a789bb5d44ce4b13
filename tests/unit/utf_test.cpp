#include "common/utf.h"

#include <gtest/gtest.h>

#include "tests/support/show.h"

namespace addkvqs {
namespace {

using namespace std::string_literals;
using testing::Show;
using testing::ShowBytes;

struct WellFormed {
  std::string bytes;
  std::u16string text;
};

// The boundaries of every row of the Unicode table of well-formed UTF-8 byte
// sequences.
// IsWellFormedUtf8 answers as the strict decoder does.
TEST(DecodeUtf8Strict, AcceptsEveryRowOfTheWellFormedTable) {
  const WellFormed cases[] = {
      {"", u""},
      {"\0"s, u"\0"s},
      {"\x7F", u"\x7F"},
      {"\xC2\x80", u"\x80"},
      {"\xDF\xBF", u"\x7FF"},
      {"\xE0\xA0\x80", u"\x800"},
      {"\xE0\xBF\xBF", u"\xFFF"},
      {"\xE1\x80\x80", u"\x1000"},
      {"\xEC\xBF\xBF", u"\xCFFF"},
      {"\xED\x80\x80", u"\xD000"},
      {"\xED\x9F\xBF", u"\xD7FF"},
      {"\xEE\x80\x80", u"\xE000"},
      {"\xEF\xBF\xBF", u"\xFFFF"},
      {"\xF0\x90\x80\x80", u"\xD800\xDC00"},
      {"\xF0\xBF\xBF\xBF", u"\xD8BF\xDFFF"},
      {"\xF1\x80\x80\x80", u"\xD8C0\xDC00"},
      {"\xF3\xBF\xBF\xBF", u"\xDBBF\xDFFF"},
      {"\xF4\x80\x80\x80", u"\xDBC0\xDC00"},
      {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80!", u"caf\u00E9 \u20AC \xD83D\xDE00!"},
  };
  for (const WellFormed& c : cases) {
    SCOPED_TRACE(ShowBytes(c.bytes));
    EXPECT_TRUE(IsWellFormedUtf8(c.bytes));
    const std::optional<std::u16string> text = DecodeUtf8Strict(c.bytes);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.text);
  }
}

TEST(DecodeUtf8Strict, RefusesEveryIllFormedSequenceWhereverItStands) {
  const std::string ill_formed[] = {
      // Stray continuation bytes and bytes that never start a sequence.
      "\x80",
      "\xBF",
      "a\x80"
      "b",
      "\xC0",
      "\xC1",
      "\xF5",
      "\xF8",
      "\xFE",
      "\xFF",
      // Overlong forms.
      "\xC0\x80",
      "\xC1\xBF",
      "\xE0\x80\x80",
      "\xE0\x9F\xBF",
      "\xF0\x80\x80\x80",
      "\xF0\x8F\xBF\xBF",
      "\xF8\x88\x80\x80\x80",
      // Encoded surrogates.
      "\xED\xA0\x80",
      "\xED\xAD\xBF",
      "\xED\xB0\x80",
      "\xED\xBF\xBF",
      "\xED\xA0\xBD\xED\xB8\x80",
      // Above U+10FFFF.
      "\xF4\x90\x80\x80",
      "\xF4\xBF\xBF\xBF",
      "\xF5\x80\x80\x80",
      "\xF7\xBF\xBF\xBF",
      // Truncated sequences, at the end and before another character.
      "\xC2",
      "\xE0\xA0",
      "\xE1\x80",
      "\xF0\x90\x80",
      "\xF4\x8F\xBF",
      "\xC2"
      "a",
      "\xE1\x80"
      "a",
      "\xF1\x80\x80"
      "a",
      "\xC2\xC2\x80",
      // A continuation byte where a lead byte belongs, after a full sequence.
      "\xC3\xA9\xA9",
      // One bad byte amid plenty of good text.
      "[settings]\r\nzf=@C:\\data\\a.kvq\r\n\xC0\xAFlast=3\r\n",
      "zf=@C:\\caf\xC3\xA9\\a.kvq\r\nzf=@C:\\b.kvq\xFF",
  };
  for (const std::string& bytes : ill_formed) {
    SCOPED_TRACE(ShowBytes(bytes));
    EXPECT_FALSE(DecodeUtf8Strict(bytes).has_value());
    EXPECT_FALSE(IsWellFormedUtf8(bytes));
  }
}

struct LenientCase {
  std::string bytes;
  std::u16string replaced;  // each maximal ill-formed subpart as U+FFFD
  std::u16string escaped;   // each ill-formed byte b as U+DC00 + b
};

TEST(DecodeUtf8Lenient, ReplacesMaximalSubpartsOrEscapesEveryByte) {
  const LenientCase cases[] = {
      {"abc", u"abc", u"abc"},
      {"a\x80"
       "b",
       u"a\xFFFD"
       u"b",
       u"a\xDC80"
       u"b"},
      {"\xFF", u"\xFFFD", u"\xDCFF"},
      // A lead byte whose next byte cannot follow it stands alone.
      {"\xE0\x80", u"\xFFFD\xFFFD", u"\xDCE0\xDC80"},
      {"\xC0\xAF", u"\xFFFD\xFFFD", u"\xDCC0\xDCAF"},
      {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD", u"\xDCED\xDCA0\xDC80"},
      {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD", u"\xDCF4\xDC90\xDC80\xDC80"},
      // A truncated sequence is one subpart.
      {"\xE1\x80", u"\xFFFD", u"\xDCE1\xDC80"},
      {"\xF0\x90\x80"
       "A",
       u"\xFFFD"
       u"A",
       u"\xDCF0\xDC90\xDC80"
       u"A"},
      {"\xE1\x80\xC3\xA9", u"\xFFFD\u00E9", u"\xDCE1\xDC80\u00E9"},
      // The example of the Unicode standard for maximal subparts.
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       u"a\xFFFD\xFFFD\xFFFD"
       u"b\xFFFD"
       u"c\xFFFD\xFFFD"
       u"d",
       u"a\xDCF1\xDC80\xDC80\xDCE1\xDC80\xDCC2"
       u"b\xDC80"
       u"c\xDC80\xDCBF"
       u"d"},
      // Well-formed sequences decode as usual.
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00", u"\xD83D\xDE00"},
  };
  for (const LenientCase& c : cases) {
    SCOPED_TRACE(ShowBytes(c.bytes));
    EXPECT_EQ(DecodeUtf8Lenient(c.bytes, InvalidUtf8::kReplace), c.replaced);
    EXPECT_EQ(DecodeUtf8Lenient(c.bytes, InvalidUtf8::kEscape), c.escaped);
  }
}

struct EncodeCase {
  std::u16string text;
  std::string replaced;   // LoneSurrogate::kReplace
  std::string unescaped;  // LoneSurrogate::kUnescape
};

TEST(EncodeUtf8, WritesStandardUtf8AndHandlesLoneSurrogatesByPolicy) {
  const EncodeCase cases[] = {
      {u"", "", ""},
      {u"\0a"s, "\0a"s, "\0a"s},
      {u"\x7F\x80\x7FF\x800", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80",
       "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80"},
      {u"\xD7FF\xE000\xFFFF", "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF",
       "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"},
      {u"\xD83D\xDE00", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      // Lone surrogates.
      {u"\xD800", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      {u"a\xD800", "a\xEF\xBF\xBD", "a\xEF\xBF\xBD"},
      {u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {u"\xD800\xD800\xDC00", "\xEF\xBF\xBD\xF0\x90\x80\x80", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
      // Only U+DC80 to U+DCFF carry a byte back.
      {u"\xDC80", "\xEF\xBF\xBD", "\x80"},
      {u"\xDCFF", "\xEF\xBF\xBD", "\xFF"},
      {u"\xDC7F", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      {u"\xDD00", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      {u"a\xDCE1\xDC80"
       u"b",
       "a\xEF\xBF\xBD\xEF\xBF\xBD"
       "b",
       "a\xE1\x80"
       "b"},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(Show(c.text));
    EXPECT_EQ(EncodeUtf8(c.text, LoneSurrogate::kReplace), c.replaced);
    EXPECT_EQ(EncodeUtf8(c.text, LoneSurrogate::kUnescape), c.unescaped);
  }
}

// Escaping on the way in and unescaping on the way out gives back any bytes,
// which is what keeps a file name that is not UTF-8 intact.
TEST(EncodeUtf8, UnescapingUndoesEscapingForAnyBytes) {
  const std::string samples[] = {
      "",
      "plain",
      "\x80",
      "\xFF\xFE",
      "caf\xE9.kvq",
      "\xED\xB2\x80",
      "\xC3\xA9\xA9",
      "\xE1\x80"
      "a",
      "\xF0\x90\x80",
      "\xF4\x90\x80\x80",
      "\xC0\xAF",
      "\xEF\xBF\xBD",
  };
  for (const std::string& bytes : samples) {
    SCOPED_TRACE(ShowBytes(bytes));
    EXPECT_EQ(EncodeUtf8(DecodeUtf8Lenient(bytes, InvalidUtf8::kEscape), LoneSurrogate::kUnescape),
              bytes);
  }
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  EXPECT_EQ(
      EncodeUtf8(DecodeUtf8Lenient(every_byte, InvalidUtf8::kEscape), LoneSurrogate::kUnescape),
      every_byte);
}

// The conversions take runs of ASCII many units at a time: a character of
// any other kind must come out the same at every place of a long text, next
// to every block boundary and in the tail after the last block.
TEST(Utf8Conversions, TreatACharacterAlikeWhereverItStandsInALongText) {
  struct Character {
    std::u16string text;
    std::string bytes;
  };
  const Character characters[] = {
      {u"\u00E9", "\xC3\xA9"},
      {u"\u20AC", "\xE2\x82\xAC"},
      {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {u"\x7F", "\x7F"},
  };
  const std::size_t length = 41;
  for (const Character& c : characters) {
    for (std::size_t at = 0; at <= length; ++at) {
      SCOPED_TRACE(ShowBytes(c.bytes) + " at " + std::to_string(at));
      const std::u16string text =
          std::u16string(at, u'a') + c.text + std::u16string(length - at, u'b');
      const std::string bytes = std::string(at, 'a') + c.bytes + std::string(length - at, 'b');
      EXPECT_EQ(EncodeUtf8(text, LoneSurrogate::kReplace), bytes);
      EXPECT_EQ(Utf8SizeOfWellFormed(text), bytes.size());
      EXPECT_EQ(DecodeUtf8Lenient(bytes, InvalidUtf8::kReplace), text);
      EXPECT_EQ(DecodeUtf8Strict(bytes), text);
      EXPECT_TRUE(IsWellFormedUtf8(bytes));
      // Only ASCII widens and narrows a block at a time.
      std::u16string widened;
      const bool ascii = c.bytes.size() == 1;
      EXPECT_EQ(WidenAscii(bytes, widened), ascii);
      if (ascii) {
        EXPECT_EQ(widened, text);
      }
      std::string narrowed(text.size(), '\0');
      const std::size_t blocks = NarrowAsciiBlocks(text, narrowed.data());
      EXPECT_EQ(blocks, ascii ? text.size() / 16 * 16 : at / 16 * 16);
      EXPECT_EQ(narrowed.substr(0, blocks), bytes.substr(0, blocks));
      // A stray byte in its place.
      const std::string stray = std::string(at, 'a') + "\xFF" + std::string(length - at, 'b');
      EXPECT_EQ(DecodeUtf8Lenient(stray, InvalidUtf8::kEscape),
                std::u16string(at, u'a') + u"\xDCFF" + std::u16string(length - at, u'b'));
      EXPECT_FALSE(IsWellFormedUtf8(stray));
    }
  }
}

// Short texts go a word of four units at a time, longer ones sixteen, the
// last over some done already: every length, with a unit above ASCII at
// every place, including one whose low byte is an ASCII letter.
TEST(NarrowAscii, GivesTheBytesOfAsciiAndRefusesAnyOtherUnitAtEveryPlaceOfEveryLength) {
  for (std::size_t length = 0; length <= 40; ++length) {
    std::u16string text;
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) {
      text += static_cast<char16_t>(u' ' + i % 95);
      bytes += static_cast<char>(' ' + i % 95);
    }
    SCOPED_TRACE("length " + std::to_string(length));
    std::string narrowed(length, '\0');
    EXPECT_TRUE(NarrowAscii(text, narrowed.data()));
    EXPECT_EQ(narrowed, bytes);
    for (std::size_t at = 0; at < length; ++at) {
      for (const char16_t other : {u'\x80', u'\u0141', u'\uFF7F'}) {
        std::u16string with_other = text;
        with_other[at] = other;
        EXPECT_FALSE(NarrowAscii(with_other, narrowed.data())) << "at " << at;
      }
    }
  }
}

// The size is counted in stretches of small counters: a text longer than
// one stretch counts every unit too.
TEST(Utf8SizeOfWellFormed, CountsEveryUnitOfATextLongerThanAStretch) {
  const struct {
    std::u16string unit;
    std::size_t bytes;
  } cases[] = {{u"a", 1}, {u"\u00E9", 2}, {u"\u20AC", 3}, {u"\xD83D\xDE00", 4}};
  for (const auto& c : cases) {
    std::u16string text;
    for (int i = 0; i < 70000; ++i) text += c.unit;
    SCOPED_TRACE(Show(c.unit));
    EXPECT_EQ(Utf8SizeOfWellFormed(text), 70000 * c.bytes);
    EXPECT_EQ(Utf8SizeOfWellFormed(text + u"x"), 70000 * c.bytes + 1);
  }
}

struct Utf16Case {
  std::string bytes;
  ByteOrder order;
  std::u16string text;
};

TEST(DecodeUtf16, PairsBytesInEitherOrderAndIgnoresAnOddLastByte) {
  const Utf16Case cases[] = {
      {"", ByteOrder::kLittleEndian, u""},
      {"A", ByteOrder::kLittleEndian, u""},
      {"A\0B\0"s, ByteOrder::kLittleEndian, u"AB"},
      {"\0A\0B"s, ByteOrder::kBigEndian, u"AB"},
      {"A\0B"s, ByteOrder::kLittleEndian, u"A"},
      {"\0AB"s, ByteOrder::kBigEndian, u"A"},
      {"\xE9\x00\xAC\x20"s, ByteOrder::kLittleEndian, u"\u00E9\u20AC"},
      {"\x20\xAC", ByteOrder::kBigEndian, u"\u20AC"},
      // Copied without any check: lone surrogates and NUL stay.
      {"\x00\xD8\x00\x00\x00\xDC"s, ByteOrder::kLittleEndian, u"\xD800\0\xDC00"s},
      {"\xFF\xFE", ByteOrder::kBigEndian, u"\xFFFE"},
  };
  for (const Utf16Case& c : cases) {
    SCOPED_TRACE(ShowBytes(c.bytes));
    EXPECT_EQ(DecodeUtf16(c.bytes, c.order), c.text);
  }
}

TEST(EncodeUtf16, WritesEveryCodeUnitAsTwoBytes) {
  EXPECT_EQ(EncodeUtf16(u"", ByteOrder::kLittleEndian), "");
  EXPECT_EQ(EncodeUtf16(u"A\u20AC\xD800", ByteOrder::kLittleEndian), "A\0\xAC\x20\x00\xD8"s);
  EXPECT_EQ(EncodeUtf16(u"A\u20AC\xD800", ByteOrder::kBigEndian), "\0A\x20\xAC\xD8\x00"s);
  const std::u16string text = u"zf=@C:\\\u00E9\xD83D\xDE00\r\n";
  for (ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    EXPECT_EQ(DecodeUtf16(EncodeUtf16(text, order), order), text);
  }
}

}  // namespace
}  // namespace addkvqs
