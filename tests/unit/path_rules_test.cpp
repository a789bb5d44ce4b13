/*
 * Checks the path rules as plain text functions, without a file system: joining, splitting,
 * deriving the temporary and backup names, finding invalid characters and matching masks. Joining,
 * splitting and the temporary name depend on a PathStyle, and their tables run against the Windows
 * or the POSIX style, so the same text can have different results. Both styles are tested on
 * whatever platform the tests run.
 */
#include "common/path_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/errors.h"
#include "tests/support/show.h"

namespace addkvqs {
namespace {

using testing::Show;

// The plain form checks the characters of the second part only; the validating form checks both
// parts.
constexpr JoinCheck kPlain = JoinCheck::kPlain;
constexpr JoinCheck kValidating = JoinCheck::kValidating;

struct JoinCase {
  std::u16string first;
  std::u16string second;
  JoinCheck check;
  std::optional<std::u16string> joined;  // nothing: "Invalid characters in path"
};

// A row with a result compares it and returns. A row without one has to raise the exception, and
// if JoinPath returns after all, the failure shows what it made.
void ExpectJoins(const PathStyle& style, const JoinCase& c) {
  SCOPED_TRACE(Show(c.first) + " + " + Show(c.second) +
               (c.check == kPlain ? " (plain)" : " (validating)"));
  if (c.joined) {
    EXPECT_EQ(JoinPath(style, c.first, c.second, c.check), *c.joined);
    return;
  }
  try {
    const std::u16string joined = JoinPath(style, c.first, c.second, c.check);
    ADD_FAILURE() << "joined as " << Show(joined);
  } catch (const EArgumentException& error) {
    EXPECT_EQ(error.Message(), u"Invalid characters in path");
  }
}

TEST(JoinPath, WindowsForm) {
  // The order of the checks matters. An empty part gives the other one back before any character
  // is looked at; then the characters are checked, and only then may the second part stand alone.
  // So C:\da"ta with D:\x raises when validating, although the result would have been D:\x. A
  // backslash is put between the parts unless the first ends in a backslash, a slash or a colon.
  const JoinCase cases[] = {
      {u"C:\\data", u"KVR.HST", kValidating, u"C:\\data\\KVR.HST"},
      {u"C:\\data\\", u"KVR.HST", kValidating, u"C:\\data\\KVR.HST"},
      {u"C:\\data/", u"a.kvq", kValidating, u"C:\\data/a.kvq"},
      {u"C:", u"a.kvq", kValidating, u"C:a.kvq"},
      {u"data", u"a.kvq", kPlain, u"data\\a.kvq"},
      // A second part at a root, a drive or an extended-length prefix stands
      // alone.
      {u"C:\\data", u"D:\\x", kValidating, u"D:\\x"},
      {u"C:\\data", u"D:x", kPlain, u"D:x"},
      {u"C:\\data", u"a:b.kvq", kPlain, u"a:b.kvq"},
      {u"C:\\data", u"\\x", kValidating, u"\\x"},
      {u"C:\\data", u"/x", kPlain, u"/x"},
      {u"C:\\data", u"\\\\?\\C:\\x", kPlain, u"\\\\?\\C:\\x"},
      {u"C:\\data", u"\\\\server\\share\\x", kPlain, u"\\\\server\\share\\x"},
      // An empty part gives the other one, unchecked.
      {u"", u"a<b|\x01", kValidating, u"a<b|\x01"},
      {u"C:\\da<ta", u"", kValidating, u"C:\\da<ta"},
      {u"", u"", kValidating, u""},
      // The first part is checked only when validating.
      {u"C:\\da<ta", u"a.kvq", kValidating, std::nullopt},
      {u"C:\\da<ta", u"a.kvq", kPlain, u"C:\\da<ta\\a.kvq"},
      {u"C:\\da\"ta", u"D:\\x", kPlain, u"D:\\x"},
      {u"C:\\da\"ta", u"D:\\x", kValidating, std::nullopt},
      // The second part is checked in both forms, also when it stands alone.
      {u"C:\\data", u"a\x01.kvq", kPlain, std::nullopt},
      {u"C:\\data", u"a\x1F.kvq", kValidating, std::nullopt},
      {u"C:\\data", u"a|b.kvq", kPlain, std::nullopt},
      {u"C:\\data", u"a>b.kvq", kPlain, std::nullopt},
      {u"C:\\data", u"D:\\<x", kPlain, std::nullopt},
      // Characters that are only bad in file names are fine here.
      {u"C:\\data", u"a*?.kvq", kValidating, u"C:\\data\\a*?.kvq"},
  };
  for (const JoinCase& c : cases) ExpectJoins(kWindowsPathStyle, c);
}

TEST(JoinPath, PosixFormKnowsOnlySlash) {
  const JoinCase cases[] = {
      {u"/d", u"a.kvq", kValidating, u"/d/a.kvq"},
      {u"/d/", u"a.kvq", kValidating, u"/d/a.kvq"},
      {u"/d", u"/x", kValidating, u"/x"},
      // Backslashes, colons, drive letters and prefixes mean nothing.
      {u"/d", u"a:b.kvq", kValidating, u"/d/a:b.kvq"},
      {u"/d", u"C:\\x", kPlain, u"/d/C:\\x"},
      {u"/d", u"\\x", kPlain, u"/d/\\x"},
      {u"/d", u"\\\\?\\x", kPlain, u"/d/\\\\?\\x"},
      {u"/d\\", u"a.kvq", kPlain, u"/d\\/a.kvq"},
      {u"/d:", u"a.kvq", kPlain, u"/d:/a.kvq"},
      {u"", u"a.kvq", kValidating, u"a.kvq"},
      // The character sets are the same.
      {u"/d", u"a|b.kvq", kPlain, std::nullopt},
      {u"/d<", u"a.kvq", kValidating, std::nullopt},
      {u"/d<", u"a.kvq", kPlain, u"/d</a.kvq"},
  };
  for (const JoinCase& c : cases) ExpectJoins(kPosixPathStyle, c);
}

// In each row the directory followed by the file name gives the path again: the directory keeps
// its final separator, and a path without one is all file name.
struct PartCase {
  std::u16string path;
  std::u16string file_name;
  std::u16string directory;
};

TEST(PathParts, WindowsFormCutsAtBackslashAndColon) {
  const PartCase cases[] = {
      {u"C:\\data\\a.kvq", u"a.kvq", u"C:\\data\\"},
      {u"C:\\Tools\\KVR\\KVR64.EXE", u"KVR64.EXE", u"C:\\Tools\\KVR\\"},
      {u"C:a.kvq", u"a.kvq", u"C:"},
      {u"a.kvq", u"a.kvq", u""},
      {u"", u"", u""},
      {u"C:\\data\\", u"", u"C:\\data\\"},
      // A forward slash does not count.
      {u"C:\\data/a.kvq", u"data/a.kvq", u"C:\\"},
      {u"data/a.kvq", u"data/a.kvq", u""},
  };
  for (const PartCase& c : cases) {
    SCOPED_TRACE(Show(c.path));
    EXPECT_EQ(std::u16string(FileNamePart(kWindowsPathStyle, c.path)), c.file_name);
    EXPECT_EQ(std::u16string(DirectoryPart(kWindowsPathStyle, c.path)), c.directory);
  }
}

TEST(PathParts, PosixFormCutsAtSlashOnly) {
  const PartCase cases[] = {
      {u"/d/a:b.kvq", u"a:b.kvq", u"/d/"},   {u"/opt/kvr/KVR.EXE", u"KVR.EXE", u"/opt/kvr/"},
      {u"/d\\x/a.kvq", u"a.kvq", u"/d\\x/"}, {u"d\\a.kvq", u"d\\a.kvq", u""},
      {u"C:a.kvq", u"C:a.kvq", u""},         {u"/", u"", u"/"},
  };
  for (const PartCase& c : cases) {
    SCOPED_TRACE(Show(c.path));
    EXPECT_EQ(std::u16string(FileNamePart(kPosixPathStyle, c.path)), c.file_name);
    EXPECT_EQ(std::u16string(DirectoryPart(kPosixPathStyle, c.path)), c.directory);
  }
}

struct NameCase {
  std::u16string history;
  std::u16string temporary;
};

TEST(TemporaryPath, ChangesTheExtensionToTildeAndItsLastCharacters) {
  // The dot stays, a tilde takes the place of the first character after it, and the rest follows:
  // .LONGER becomes .~ONGER. A dot before the last separator is no extension, so C:\a.b\KVR gets
  // .~ at its end. In C:\a.b/KVR the slash is no separator in this style; the extension is b/KVR
  // and becomes ~/KVR.
  const NameCase windows[] = {
      {u"C:\\data\\KVR.HST", u"C:\\data\\KVR.~ST"},
      {u"KVR.HST", u"KVR.~ST"},
      {u"C:\\data\\a.b.HST", u"C:\\data\\a.b.~ST"},
      {u"C:\\data\\KVR.LONGER", u"C:\\data\\KVR.~ONGER"},
      // No extension: ".~" is appended.
      {u"C:\\data\\KVR", u"C:\\data\\KVR.~"},
      {u"C:\\a.b\\KVR", u"C:\\a.b\\KVR.~"},
      {u"C:\\a.b:KVR", u"C:\\a.b:KVR.~"},
      // Extensions too short to lose two characters.
      {u"C:\\data\\KVR.H", u"C:\\data\\KVR.~"},
      {u"C:\\data\\KVR.", u"C:\\data\\KVR.~"},
      // A forward slash does not end the extension in the Windows form.
      {u"C:\\a.b/KVR", u"C:\\a.~/KVR"},
  };
  for (const NameCase& c : windows) {
    SCOPED_TRACE(Show(c.history));
    EXPECT_EQ(TemporaryPath(kWindowsPathStyle, c.history), c.temporary);
  }
  // The roles are swapped here: the backslash in /a.b\KVR does not end the extension, while the
  // slash in /a.b/KVR does.
  const NameCase posix[] = {
      {u"/d/KVR.HST", u"/d/KVR.~ST"},
      {u"/a.b/KVR", u"/a.b/KVR.~"},
      {u"/d/a:b.HST", u"/d/a:b.~ST"},
      {u"/a.b\\KVR", u"/a.~\\KVR"},
  };
  for (const NameCase& c : posix) {
    SCOPED_TRACE(Show(c.history));
    EXPECT_EQ(TemporaryPath(kPosixPathStyle, c.history), c.temporary);
  }
}

TEST(BackupPath, AppendsBak) {
  EXPECT_EQ(BackupPath(u"C:\\data\\KVR.HST"), u"C:\\data\\KVR.HST.BAK");
  EXPECT_EQ(BackupPath(u"/d/KVR.HST"), u"/d/KVR.HST.BAK");
}

TEST(InvalidCharacters, AreExactlyTheStatedSets) {
  std::u16string path_set;
  std::u16string name_set;
  // The counter is wider than char16_t on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
  // the loop would not end.
  for (unsigned c = 0; c <= 0xFFFF; ++c) {
    if (IsInvalidPathCharacter(static_cast<char16_t>(c))) path_set += static_cast<char16_t>(c);
    if (IsInvalidFileNameCharacter(static_cast<char16_t>(c))) name_set += static_cast<char16_t>(c);
  }
  std::u16string controls;
  for (char16_t c = 0; c < 0x20; ++c) controls += c;
  // The sets are collected in ascending order, so the expected characters have to stand in code
  // unit order as well. The sizes are 32 controls plus 4 for paths, and 32 plus 9 for file names.
  EXPECT_EQ(path_set, controls + u"\"<>|");
  EXPECT_EQ(path_set.size(), 36u);
  EXPECT_EQ(name_set, controls + u"\"*/:<>?\\|");
  EXPECT_EQ(name_set.size(), 41u);
}

TEST(HasInvalidPathCharacter, FindsOneAnywhere) {
  EXPECT_FALSE(HasInvalidPathCharacter(u""));
  EXPECT_FALSE(HasInvalidPathCharacter(u"C:\\data\\a*?.kvq"));
  EXPECT_FALSE(HasInvalidPathCharacter(u"\u00A0\x7F\xFFFF"));
  EXPECT_TRUE(HasInvalidPathCharacter(u"C:\\data\\a.kvq|"));
  // The length is needed: without it the string would end at the NUL and hold only the a.
  EXPECT_TRUE(HasInvalidPathCharacter(std::u16string(u"a\0b", 3)));
  // Wherever it stands in a long name, many units are looked at at once.
  for (const char16_t bad : {u'\0', u'\x1F', u'"', u'<', u'>', u'|'}) {
    // Puts each bad unit at every position of a 40-unit name, so that a search working in blocks
    // is tested at the start, within and at the end of them.
    for (std::size_t at = 0; at < 40; ++at) {
      std::u16string name(40, u'n');
      name[at] = bad;
      EXPECT_TRUE(HasInvalidPathCharacter(name)) << static_cast<int>(bad) << " at " << at;
    }
  }
}

// All four units are required, and slashes do not stand in for backslashes.
TEST(ExtendedLengthPrefix, IsBackslashBackslashQuestionBackslash) {
  EXPECT_TRUE(StartsWithExtendedLengthPrefix(u"\\\\?\\C:\\data"));
  EXPECT_TRUE(StartsWithExtendedLengthPrefix(u"\\\\?\\UNC\\server\\share"));
  EXPECT_FALSE(StartsWithExtendedLengthPrefix(u"\\\\?"));
  EXPECT_FALSE(StartsWithExtendedLengthPrefix(u"\\\\.\\C:"));
  EXPECT_FALSE(StartsWithExtendedLengthPrefix(u"//?/C:"));
}

struct MaskCase {
  std::u16string name;
  std::u16string mask;
  bool matches;
};

TEST(MatchesMask, FoldsOnlyAsciiLettersAndStarMatchesAnyRun) {
  // A full Unicode folding would take the Kelvin sign U+212A for a k; here it stays different. For
  // aab against *ab the star first takes nothing, fails at the second a, then takes one a and
  // matches. In a.kvq.kvq it has to run past the first .kvq, because the mask must use up the
  // whole name.
  const MaskCase cases[] = {
      {u"a.kvq", u"*.kvq", true},
      {u"B.KVQ", u"*.kvq", true},
      {u"c.Kvq", u"*.kvq", true},
      {u"x.y.kvq", u"*.kvq", true},
      {u".kvq", u"*.kvq", true},
      {u"a.kvq.kvq", u"*.kvq", true},
      {u"a.kvqx", u"*.kvq", false},
      {u"a.kvq.bak", u"*.kvq", false},
      {u"akvq", u"*.kvq", false},
      {u"kvq", u"*.kvq", false},
      {u"", u"*.kvq", false},
      {u"a.kv", u"*.kvq", false},
      {u"a kvq", u"*.kvq", false},
      // Only a to z fold.
      {u"a.KV\u00C9", u"*.kv\u00E9", false},
      {u"a.kv\u00E9", u"*.kv\u00E9", true},
      {u"a.k\u212Aq", u"*.kkq", false},
      // The star takes any run, the empty one included, and backs off.
      {u"", u"*", true},
      {u"anything", u"*", true},
      {u"", u"", true},
      {u"a", u"", false},
      {u"aab", u"*ab", true},
      {u"xaxb", u"*a*b", true},
      {u"xaxbx", u"*a*b", false},
      {u"ab", u"ab*", true},
      {u"abc", u"a**c", true},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(Show(c.name) + " against " + Show(c.mask));
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches);
  }
}

}  // namespace
}  // namespace addkvqs
