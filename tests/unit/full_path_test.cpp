#include "platform/posix/full_path.h"

#include <gtest/gtest.h>

#include "tests/support/show.h"

namespace addkvqs::posix {
namespace {

using testing::Show;

struct ExpandCase {
  std::u16string current;
  std::u16string path;
  std::optional<std::u16string> full;
};

TEST(ExpandPath, ResolvesFromTheStringAlone) {
  const ExpandCase cases[] = {
      {u"/home/u", u"", std::nullopt},
      // Relative paths are taken against the current directory.
      {u"/home/u", u"a.kvq", u"/home/u/a.kvq"},
      {u"/home/u", u"sub/a.kvq", u"/home/u/sub/a.kvq"},
      {u"/", u"a.kvq", u"/a.kvq"},
      {u"/home/u", u"/srv/a.kvq", u"/srv/a.kvq"},
      // Runs of slashes become one.
      {u"/home/u", u"/x//y", u"/x/y"},
      {u"/home/u", u"//x", u"/x"},
      {u"/home/u", u"a///b", u"/home/u/a/b"},
      // Dots are dropped, dot-dots remove the component before, never above /.
      {u"/home/u", u".", u"/home/u"},
      {u"/home/u", u"./a/./b", u"/home/u/a/b"},
      {u"/home/u", u"..", u"/home"},
      {u"/home/u", u"../x", u"/home/x"},
      {u"/home/u", u"a/..", u"/home/u"},
      {u"/home/u", u"../../../../x", u"/x"},
      {u"/home/u", u"/..", u"/"},
      {u"/", u".", u"/"},
      {u"/", u"..", u"/"},
      {u"/home/u", u"/a/b/../../../c", u"/c"},
      // Absolute paths that look expanded but for one component or end.
      {u"/home/u", u"/srv/a/.", u"/srv/a"},
      {u"/home/u", u"/srv/a/..", u"/srv"},
      {u"/home/u", u"/srv/./a", u"/srv/a"},
      {u"/home/u", u"/srv/a.", u"/srv/a"},
      {u"/home/u", u"/srv/a ", u"/srv/a"},
      {u"/home/u", u"/srv/.hidden/a..b.kvq", u"/srv/.hidden/a..b.kvq"},
      {u"/home/u", u"/srv/a./b", u"/srv/a./b"},
      // A trailing slash is kept.
      {u"/home/u", u"a/", u"/home/u/a/"},
      {u"/home/u", u"./", u"/home/u/"},
      {u"/home/u", u"a/../", u"/home/u/"},
      {u"/home/u", u"/", u"/"},
      // Trailing periods and blanks of the last component go.
      {u"/home/u", u"a.kvq.", u"/home/u/a.kvq"},
      {u"/home/u", u"a.kvq  ", u"/home/u/a.kvq"},
      {u"/home/u", u"a. . ", u"/home/u/a"},
      {u"/home/u", u".hidden.", u"/home/u/.hidden"},
      {u"/home/u", u"sub. /a", u"/home/u/sub. /a"},
      {u"/home/u", u"a./b.", u"/home/u/a./b"},
      // Leading blanks, backslashes, colons and drive letters are ordinary.
      {u"/home/u", u" a", u"/home/u/ a"},
      {u"/home/u", u"a\\b", u"/home/u/a\\b"},
      {u"/home/u", u"C:\\x", u"/home/u/C:\\x"},
      {u"/home/u", u"..kvq", u"/home/u/..kvq"},
      // A last component that is not the path's own keeps a period or blank
      // at its end, behind a slash, so that expanding again keeps it too.
      {u"/home/u.", u".", u"/home/u./"},
      {u"/home/u ", u"", std::nullopt},
      {u"/home/u ", u"./", u"/home/u /"},
      {u"/h", u"b./c/..", u"/h/b./"},
      {u"/home/u", u"/home/u./", u"/home/u./"},
  };
  for (const ExpandCase& c : cases) {
    SCOPED_TRACE(Show(c.current) + " + " + Show(c.path));
    EXPECT_EQ(ExpandPath(c.current, c.path), c.full);
    // The quick look says a path is in full form exactly where the
    // expansion gives it back.
    EXPECT_EQ(IsExpanded(c.path), c.full == c.path);
  }
}

// The quick look must see a piece that makes a path expand to another one
// wherever it stands in a long path, its first and last units included.
TEST(IsExpanded, SeesWhatTheExpansionChangesWhereverItStands) {
  const std::u16string base = u"/home/user/data/archive/a.kvq";
  const std::u16string pieces[] = {u"/", u"/.", u"/./", u"/../", u".", u" ", u"//x", u"x"};
  for (std::size_t at = 1; at <= base.size(); ++at) {
    for (const std::u16string& piece : pieces) {
      const std::u16string path = base.substr(0, at) + piece + base.substr(at);
      SCOPED_TRACE(Show(path));
      EXPECT_EQ(IsExpanded(path), ExpandPath(u"/c", path) == path);
    }
  }
}

TEST(WithoutTrailingSeparator, KeepsOnlyTheRootAndNamesThatNeedTheirSlash) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"/a", u"/a"},
      {u"/a/", u"/a"},
      {u"/a//", u"/a"},
      {u"/", u"/"},
      {u"//", u"/"},
      // A name ending in a period or blank keeps its slash.
      {u"/a./", u"/a./"},
      {u"/a /", u"/a /"},
  };
  for (const auto& [path, kept] : cases) {
    SCOPED_TRACE(Show(path));
    EXPECT_EQ(WithoutTrailingSeparator(path), kept);
  }
}

}  // namespace
}  // namespace addkvqs::posix
