#include "history/text/lines.h"

#include <gtest/gtest.h>

#include <cstring>

#include "history/text/line_spans.h"
#include "tests/support/show.h"

namespace addkvqs {
namespace {

using testing::Show;
using Lines = std::vector<std::u16string>;

struct CutCase {
  std::u16string text;
  Lines lines;
  std::size_t nul_line;
};

TEST(CutLines, EndsLinesAtCrLfLoneCrAndLoneLfAndStopsAtTheFirstNul) {
  using namespace std::string_literals;
  const CutCase cases[] = {
      {u"", {}, 0},
      {u"a", {u"a"}, 0},
      {u"a\nb\r\nc\rd", {u"a", u"b", u"c", u"d"}, 0},
      {u"a\n\rb", {u"a", u"", u"b"}, 0},
      {u"a\r\r\nb", {u"a", u"", u"b"}, 0},
      {u"a\r\n", {u"a"}, 0},
      {u"a\r\n\r\n", {u"a", u""}, 0},
      {u"\r\n", {u""}, 0},
      {u"\r", {u""}, 0},
      {u"\n\n", {u"", u""}, 0},
      {u"\n\r\n", {u"", u""}, 0},
      {u" a \t\r\n\t\r\n   ", {u" a \t", u"\t", u"   "}, 0},
      // The first NUL ends the text; nul_line tells the line it stands in.
      {u"\0"s, {}, 1},
      {u"\0a\r\nb"s, {}, 1},
      {u"a\0b"s, {u"a"}, 1},
      {u"a\r\nb\0"s, {u"a", u"b"}, 2},
      {u"a\r\n\0b"s, {u"a"}, 2},
      {u"a\n\0"s, {u"a"}, 2},
      {u"a\r\n\r\n\0"s, {u"a", u""}, 3},
      {u"a\r\n\r\0"s, {u"a", u""}, 3},
      {u"\r\0"s, {u""}, 2},
      {u"a\nb\0\r\nc\0d"s, {u"a", u"b"}, 2},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(Show(c.text));
    const CutText cut = CutLines(c.text);
    EXPECT_EQ(cut.lines, c.lines);
    EXPECT_EQ(cut.nul_line, c.nul_line);
  }
}

TEST(CutByteLines, FollowsTheSameRuleOnBytes) {
  using namespace std::string_literals;
  const BasicCutText<char> cut = CutByteLines("a\nb\r\nc\r\r\n\xE9\0x"s);
  EXPECT_EQ(cut.lines, (std::vector<std::string>{"a", "b", "c", "", "\xE9"}));
  EXPECT_EQ(cut.nul_line, 5u);
  EXPECT_TRUE(CutByteLines("").lines.empty());
  EXPECT_EQ(CutByteLines("\n\r").lines, (std::vector<std::string>{"", ""}));
}

// The spans of `text` give the lines, the NUL line and the CR LF form that
// CutLines gives.
void ExpectCutAsCutLines(const CutSpans& spans, const std::u16string& text) {
  const CutText cut = CutLines(text);
  Lines lines;
  for (const LineSpan& span : spans.lines) lines.push_back(text.substr(span.begin, span.length));
  EXPECT_EQ(lines, cut.lines);
  EXPECT_EQ(spans.nul_line, cut.nul_line);
  EXPECT_EQ(spans.every_line_ends_with_crlf, JoinLines(cut.lines) == text);
}

// The byte cutter goes through the text eight bytes at a time: every stop
// byte and every other byte below 0x0E stands at each place of a word.
TEST(CutBytesIntoSpans, CutsAsCutLinesDoesWhereverTheBreaksStand) {
  using namespace std::string_literals;
  const std::string tails[] = {"a\r\nb",
                               "a\rb\nc",
                               "\t\x0B\x0C\r\n",
                               "a\0b",
                               "\r\n\r\n\0",
                               "a\r\0\n",
                               "\x0D\x0E\x0A\x01",
                               "\r",
                               "x\x01\x0Dy\x0Az",
                               "a\r\n"s,
                               ""};
  for (std::size_t lead = 0; lead < 18; ++lead) {
    for (const std::string& tail : tails) {
      const std::string bytes = std::string(lead, 'x') + tail + std::string(lead % 5, 'y');
      std::u16string text(bytes.begin(), bytes.end());
      SCOPED_TRACE(Show(text));
      ExpectCutAsCutLines(CutBytesIntoSpans(bytes), text);
    }
  }
}

// The UTF-16 cutter goes through the units four at a time: units whose
// bytes hold a CR or an LF, and units just below and above the stops, stand
// at each place of a word.
TEST(CutNativeUnitsIntoSpans, CutsAsCutLinesDoesWhereverTheBreaksStand) {
  const std::u16string tails[] = {u"a\r\nb",
                                  u"a\rb\nc",
                                  u"\t\x0B\x0C\r\n",
                                  std::u16string(u"a\0b", 3),
                                  u"\x0D0A\x0A0D\x010D\x0A00",
                                  u"\x000E\x000D\x8000\xFFFF",
                                  u"\r",
                                  u"a\r\n",
                                  u""};
  for (std::size_t lead = 0; lead < 10; ++lead) {
    for (const std::u16string& tail : tails) {
      const std::u16string text =
          std::u16string(lead, u'x') + tail + std::u16string(lead % 3, u'y');
      SCOPED_TRACE(Show(text));
      std::string bytes(text.size() * 2, '\0');
      std::memcpy(bytes.data(), text.data(), bytes.size());
      ExpectCutAsCutLines(CutNativeUnitsIntoSpans(bytes), text);
    }
  }
}

TEST(JoinLines, EndsEveryLineWithCrLf) {
  const std::pair<Lines, std::u16string> cases[] = {
      {{}, u""},
      {{u""}, u"\r\n"},
      {{u"", u""}, u"\r\n\r\n"},
      {{u"a"}, u"a\r\n"},
      {{u"a", u"b", u"c", u"d"}, u"a\r\nb\r\nc\r\nd\r\n"},
      {{u" a\t", u"   "}, u" a\t\r\n   \r\n"},
  };
  for (const auto& [lines, text] : cases) {
    SCOPED_TRACE(Show(text));
    EXPECT_EQ(JoinLines(lines), text);
  }
}

}  // namespace
}  // namespace addkvqs
