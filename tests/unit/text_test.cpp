/*
 * Checks the text helpers with tables of inputs and expected results: writing numbers, filling
 * formats, trimming, and finding unpaired surrogates. Each test walks its own table and names the
 * current row in the trace, so a failure points at its input. The tests share no state and can run
 * in any order.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "tests/support/show.h"

namespace addkvqs {
namespace {

using testing::Show;

// The smallest 64-bit value matters most here: its magnitude does not fit in std::int64_t, so
// simply negating it before taking the digits would overflow.
TEST(DecimalText, PlainDigitsWithAMinusSignForNegativeNumbers) {
  const std::pair<std::int64_t, std::u16string> cases[] = {
      {0, u"0"},
      {7, u"7"},
      {-7, u"-7"},
      {10, u"10"},
      {100, u"100"},
      {-1000, u"-1000"},
      {std::numeric_limits<std::int32_t>::max(), u"2147483647"},
      {std::numeric_limits<std::int32_t>::min(), u"-2147483648"},
      {std::numeric_limits<std::int64_t>::max(), u"9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), u"-9223372036854775808"},
  };
  for (const auto& [number, text] : cases) {
    SCOPED_TRACE(number);
    EXPECT_EQ(DecimalText(number), text);
  }
}

struct FormatCase {
  std::u16string format;
  std::vector<std::u16string> values;
  std::u16string filled;
};

// The values are passed to FillFormat as a braced list, whose length is fixed where it is written,
// so each count needs a call of its own. The last branch reads three values, so a row must not
// hold more than three.
std::u16string Fill(const FormatCase& c) {
  switch (c.values.size()) {
    case 0:
      return FillFormat(c.format, {});
    case 1:
      return FillFormat(c.format, {c.values[0]});
    case 2:
      return FillFormat(c.format, {c.values[0], c.values[1]});
    default:
      return FillFormat(c.format, {c.values[0], c.values[1], c.values[2]});
  }
}

TEST(FillFormat, FillsPercentSAndPercentDInOrder) {
  // Values are already text, so `%d` takes one just as `%s` does. A `%` that starts neither of
  // them stays as it is and uses up no value: in `%x and %s` the one value goes to `%s`.
  const FormatCase cases[] = {
      {u"Could not find %s!", {u"KVR64.EXE"}, u"Could not find KVR64.EXE!"},
      {u"System Error.  Code: %d.\r\n%s%s",
       {u"5", u"Access is denied", u""},
       u"System Error.  Code: 5.\r\nAccess is denied"},
      {u"I/O error %d", {u"105"}, u"I/O error 105"},
      {u"%s%s", {u"a", u"b"}, u"ab"},
      {u"no placeholder", {}, u"no placeholder"},
      {u"100%", {}, u"100%"},
      {u"%x and %s", {u"y"}, u"%x and y"},
      // A value is put in as it is, never read as a format itself.
      {u"\"%s\". %s", {u"C:\\%s\\KVR.HST", u"%d"}, u"\"C:\\%s\\KVR.HST\". %d"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(Show(c.format));
    EXPECT_EQ(Fill(c), c.filled);
  }
}

TEST(Trim, RemovesEverythingUpToBlankFromBothEnds) {
  // What goes is U+0020 and the control characters below it. The non-breaking space U+00A0 and the
  // ideographic space U+3000 lie above that and stay.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"", u""},
      {u"   ", u""},
      {u"\t\r\n\x01\x1F ", u""},
      {u"  a b \t", u"a b"},
      {u"\x01"
       u"a\x20",
       u"a"},
      {u"!a!", u"!a!"},
      {u"\u00A0a\u00A0", u"\u00A0a\u00A0"},
      {u"\u3000a", u"\u3000a"},
  };
  for (const auto& [text, trimmed] : cases) {
    SCOPED_TRACE(Show(text));
    EXPECT_EQ(std::u16string(Trim(text)), trimmed);
    // A text is blank exactly when trimming leaves nothing, so the two functions must agree on
    // every row.
    EXPECT_EQ(IsBlank(text), trimmed.empty());
  }
}

TEST(TrimSystemText, RemovesTrailingBlanksControlsAndFullStopsRepeatedly) {
  // Blanks and stops may alternate, so one pass for each kind is not enough: `x. . \r\n..` must
  // come down to `x`. Only the end is cut, which keeps leading blanks and the stop inside `a.b`.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"", u""},
      {u"Access is denied.\r\n", u"Access is denied"},
      {u"The system cannot find the file specified.\r\n",
       u"The system cannot find the file specified"},
      {u"No such file or directory", u"No such file or directory"},
      {u"x. . \r\n..", u"x"},
      {u"...\r\n", u""},
      {u"a.b", u"a.b"},
      {u"  leading stays.", u"  leading stays"},
      {u"ends in a non-breaking space\u00A0.", u"ends in a non-breaking space\u00A0"},
      {u"ends in a full-width stop\u3002", u"ends in a full-width stop\u3002"},
  };
  for (const auto& [text, trimmed] : cases) {
    SCOPED_TRACE(Show(text));
    EXPECT_EQ(TrimSystemText(text), trimmed);
  }
}

TEST(HasUnpairedSurrogate, FindsSurrogatesOutsideAHighLowPair) {
  // A high surrogate pairs only with a low one directly after it. In D800 D800 DC00 the last two
  // form a pair and the first is left over; in D800 DC00 DC00 it is the last one.
  const std::pair<std::u16string, bool> cases[] = {
      {u"", false},
      {u"a.kvq", false},
      {u"\xD83D\xDE00", false},
      {u"a\xD800\xDC00"
       u"b\xDBFF\xDFFF",
       false},
      {u"\xD800", true},
      {u"\xDC00", true},
      {u"a\xD800", true},
      {u"\xD800"
       u"a\xDC00",
       true},
      {u"\xDC00\xD800", true},
      {u"\xD800\xD800\xDC00", true},
      {u"\xD800\xDC00\xDC00", true},
      {u"\xDC80.kvq", true},
      // In long texts, which are looked at many units at a time.
      {u"/home/u/data/long-name-\xD83D\xDE00-of-a-file.kvq", false},
      {u"/home/u/data/long-name-\xD83D-of-a-file.kvq", true},
      {u"/home/u/data/long-name-of-a-file.kvq\xDE00", true},
  };
  for (const auto& [text, unpaired] : cases) {
    SCOPED_TRACE(Show(text));
    EXPECT_EQ(HasUnpairedSurrogate(text), unpaired);
  }
}

}  // namespace
}  // namespace addkvqs
