#include "app/command_line.h"

#include <gtest/gtest.h>

#include "tests/support/show.h"

namespace addkvqs {
namespace {

using testing::Show;

struct RawCase {
  std::u16string line;
  std::u16string first_argument;
};

TEST(FirstArgumentOfCommandLine, FollowsTheSplittingRules) {
  const RawCase cases[] = {
      // No argument at all.
      {u"", u""},
      {u"addkvqs", u""},
      {u"addkvqs   \t ", u""},
      // A pair of double quotes alone is no argument; the next one counts.
      {u"addkvqs \"\"", u""},
      {u"addkvqs \"\" D:\\x", u"D:\\x"},
      {u"addkvqs \"\"\"\"\"\" D:\\x", u"D:\\x"},
      {u"addkvqs \"\"D:\\x", u"D:\\x"},
      {u"addkvqs \t\"\"\t\"\" D:\\x", u"D:\\x"},
      // A single double quote that ends the line.
      {u"addkvqs \"", u""},
      {u"addkvqs \"\"\"", u""},
      // Quoted stretches keep blanks; the quotes are dropped.
      {u"addkvqs D:\\My\" \"Data", u"D:\\My Data"},
      {u"addkvqs \"D:\\My Data\"", u"D:\\My Data"},
      {u"addkvqs \" \"", u" "},
      {u"addkvqs \"D:\\My Data", u"D:\\My Data"},
      // A backslash escapes nothing.
      {u"addkvqs \"D:\\Data\\\"", u"D:\\Data\\"},
      {u"addkvqs \"D:\\Data\\\" E:\\", u"D:\\Data\\"},
      // Two double quotes inside a token close and reopen and add nothing.
      {u"addkvqs a\"\"b", u"ab"},
      {u"addkvqs \"a\"\"b c\"", u"ab c"},
      {u"addkvqs \"a\"b c", u"ab"},
      // The second argument is ignored.
      {u"addkvqs D:\\x E:\\y", u"D:\\x"},
      // The program's name may be quoted and hold blanks.
      {u"\"C:\\Program Files\\addkvqs.exe\" D:\\x", u"D:\\x"},
      {u"\"C:\\Program Files\\addkvqs.exe\"", u""},
      // Every code from 1 to 32 separates; 33 and above do not.
      {u"addkvqs\tD:\\x\tE", u"D:\\x"},
      {u"addkvqs\r\nD:\\x", u"D:\\x"},
      {u"addkvqs\x01"
       u"D:\\x\x1F"
       u"E",
       u"D:\\x"},
      {u"addkvqs D:\\a\x7F"
       u"b",
       u"D:\\a\x7F"
       u"b"},
      {u"addkvqs!x", u""},
      // A non-breaking space is an ordinary character.
      {u"addkvqs \u00A0", u"\u00A0"},
      {u"addkvqs D:\\My\u00A0"
       u"Data E",
       u"D:\\My\u00A0"
       u"Data"},
      {u"addkvqs\u00A0"
       u"D:\\x",
       u""},
  };
  for (const RawCase& c : cases) {
    SCOPED_TRACE(Show(c.line));
    EXPECT_EQ(FirstArgumentOfCommandLine(c.line), c.first_argument);
  }
}

struct SplitCase {
  const char* what;
  CommandLineArguments arguments;
  std::u16string first_argument;
};

TEST(FirstArgument, TakesTheRawLineWhereThereIsOneElseTheFirstNonEmptyArgument) {
  const SplitCase cases[] = {
      {"nothing at all", {std::nullopt, {}}, u""},
      {"only the program", {std::nullopt, {u"addkvqs"}}, u""},
      {"one argument", {std::nullopt, {u"addkvqs", u"/d"}}, u"/d"},
      {"empty arguments are skipped", {std::nullopt, {u"addkvqs", u"", u"", u"/d", u"/e"}}, u"/d"},
      {"only empty arguments", {std::nullopt, {u"addkvqs", u"", u""}}, u""},
      {"blanks are not empty", {std::nullopt, {u"addkvqs", u" ", u"/d"}}, u" "},
      {"the program's name never counts", {std::nullopt, {u"", u"/d"}}, u"/d"},
      {"the raw line wins", {u"addkvqs \"\" D:\\x", {u"addkvqs", u"/d"}}, u"D:\\x"},
      {"an empty raw line is still the raw line", {u"", {u"addkvqs", u"/d"}}, u""},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FirstArgument(c.arguments), c.first_argument);
  }
}

}  // namespace
}  // namespace addkvqs
