/*
 * Checks which history lines count as naming a file, and that the path taken from such a line is
 * everything after its four-unit prefix, unchanged.
 */
#include "history/text/history_entry.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/show.h"

namespace addkvqs {
namespace {

struct EntryCase {
  std::u16string line;
  std::optional<std::u16string> entry_path;  // nothing: not a history entry
};

TEST(HistoryEntry, RecognisesTheLinesThatNameAFile) {
  // The prefix is a lowercase zf, any one unit, then @, so zf@@x gives x. At least one unit must
  // follow, even a blank; trailing blanks and quotes stay in the path.
  const EntryCase cases[] = {
      {u"zf=@C:\\data\\a.kvq", u"C:\\data\\a.kvq"},
      {u"zf=@a.kvq", u"a.kvq"},
      {u"zfX@C:\\data\\a.kvq", u"C:\\data\\a.kvq"},
      {u"zf=@C:\\data\\a.kvq  ", u"C:\\data\\a.kvq  "},
      {u"zf=@ ", u" "},
      {u"zf@@x", u"x"},
      {u"zf=@\"C:\\a b\\c.kvq\"", u"\"C:\\a b\\c.kvq\""},
      {u"zf=@", std::nullopt},
      {u"zf=", std::nullopt},
      {u"", std::nullopt},
      {u"ZF=@C:\\data\\a.kvq", std::nullopt},
      {u"Zf=@C:\\data\\a.kvq", std::nullopt},
      {u"zF=@C:\\data\\a.kvq", std::nullopt},
      {u" zf=@C:\\data\\a.kvq", std::nullopt},
      {u"zf=C:\\data\\a.kvq", std::nullopt},
      {u"zf=\uFF20C:\\data\\a.kvq", std::nullopt},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(testing::Show(c.line));
    EXPECT_EQ(IsHistoryEntry(c.line), c.entry_path.has_value());
    // The path is asked for only where the line is an entry.
    if (c.entry_path) {
      EXPECT_EQ(std::u16string(EntryPath(c.line)), *c.entry_path);
    }
  }
}

}  // namespace
}  // namespace addkvqs
