/*
 * Runs ScanMatchingFiles against a fake system, first through the checks that may refuse a
 * directory or mask, then through the listing itself. Most tests go through ListMatchingFiles,
 * which gathers the kept paths, and Raised turns an exception into text that can be compared. The
 * listing tests share a fixture whose filter records what it is asked, so they can compare the
 * paths kept with the questions put to the filter. The fake also records the search patterns and
 * the number of open listings, which shows when an enumeration was started and whether it was
 * closed.
 */
#include "history/scan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/errors.h"
#include "tests/support/fake_system.h"
#include "tests/support/raised.h"
#include "tests/support/show.h"

namespace addkvqs {
namespace {

using testing::ExpansionResult;
using testing::FakeSystem;
using testing::Raised;
using testing::Show;
using Paths = std::vector<std::u16string>;

// A filter answers true to drop an entry, so false keeps everything.
const EntryFilter kKeepAll = [](std::u16string_view, const DirectoryEntry&, std::size_t) {
  return false;
};

// The paths the scan keeps, in order.
Paths ListMatchingFiles(FakeSystem& platform, std::u16string_view directory,
                        std::u16string_view mask, const EntryFilter& filter) {
  // The callback is handed a view, so each path is copied into a string of its own. When the scan
  // raises, the paths gathered so far are lost with this list.
  Paths kept;
  ScanMatchingFiles(platform.files, platform.errors, directory, mask, filter,
                    [&](std::u16string_view path) { kept.emplace_back(path); });
  return kept;
}

// One row of the check table: the input, an optional forced expansion and the expected outcome.
struct CheckCase {
  const char* what;
  std::u16string directory;
  std::u16string mask;
  // The expansion of `directory`, when it is not the fake's own.
  std::optional<ExpansionResult> full_path;
  // The exception's class name, a colon and its message, or `none` when the scan raises nothing.
  std::u16string raised;
};

const std::u16string kSearchPattern = u"EArgumentException: Invalid characters in search pattern";
const std::u16string kTooLong = u"EPathTooLongException: The specified path is too long";
const std::u16string kFormat = u"ENotSupportedException: The path format is not supported";
// The blank check and the invalid character check share this text, so the message alone does not
// tell which of the two refused a path.
const std::u16string kInvalidPath = u"EArgumentException: Invalid characters in path";
const std::u16string kNotFound = u"EDirectoryNotFoundException: The specified path was not found";

// A directory path of the given length under C:\.
std::u16string PathOfLength(std::size_t length, std::u16string prefix = u"C:\\") {
  // Pads with `d` up to the length: for 247 the three characters of `C:\` are followed by 244
  // letters. A prefix longer than the length would be cut short.
  prefix.resize(length, u'd');
  return prefix;
}

// The checks run on the full path, in a fixed order, each raising at the
// first failure; the existing directories are C:\data and the long ones.
TEST(ScanMatchingFiles, ChecksTheFullPathInOrder) {
  // The two sides of the limit: 247 characters pass and 248 are refused, while the 300 of the path
  // with the `\\?\` prefix pass too.
  const std::u16string long247 = PathOfLength(247);
  const std::u16string long248 = PathOfLength(248);
  const std::u16string extended = PathOfLength(300, u"\\\\?\\C:\\");
  // Rows named "check N before check M" break two rules at once, and the message shows which check
  // came first. `C:\a:<b`, for one, has both a misplaced colon and an invalid `<`, and must be
  // reported for the colon.
  const CheckCase cases[] = {
      {"a good directory", u"C:\\data", u"*.kvq", std::nullopt, u"none"},
      // Check 1: the last error code after the expansion.
      {"expansion error 123", u"C:\\data", u"*.kvq", ExpansionResult{true, u"C:\\data", 123},
       u"ENotSupportedException: The filename, directory name, or volume label syntax is "
       u"incorrect"},
      {"expansion error 2 passes", u"C:\\data", u"*.kvq", ExpansionResult{true, u"C:\\data", 2},
       u"none"},
      {"failed with error 123", u"C:\\data", u"*.kvq", ExpansionResult{false, u"", 123},
       u"ENotSupportedException: The filename, directory name, or volume label syntax is "
       u"incorrect"},
      {"failed with error 2 reaches the blank check", u"C:\\data", u"*.kvq",
       ExpansionResult{false, u"", 2}, kInvalidPath},
      {"check 1 before check 2", u"C:\\data", u"", ExpansionResult{true, u"C:\\data", 5},
       u"ENotSupportedException: Access is denied"},
      // Check 2: the mask.
      {"empty mask", u"C:\\data", u"", std::nullopt, kSearchPattern},
      {"blank mask", u"C:\\data", u" \t", std::nullopt, kSearchPattern},
      {"mask with a slash", u"C:\\data", u"a/*.kvq", std::nullopt, kSearchPattern},
      {"mask with a backslash", u"C:\\data", u"a\\*.kvq", std::nullopt, kSearchPattern},
      {"mask with a colon", u"C:\\data", u"a:*.kvq", std::nullopt, kSearchPattern},
      {"mask with a bar", u"C:\\data", u"a|*.kvq", std::nullopt, kSearchPattern},
      {"mask with a control character", u"C:\\data", u"*.kvq\x01", std::nullopt, kSearchPattern},
      {"wildcards are fine", u"C:\\data", u"?*.kv?", std::nullopt, u"none"},
      {"check 2 before check 3", long248, u"", std::nullopt, kSearchPattern},
      // Check 3: the length.
      {"247 characters", long247, u"*.kvq", std::nullopt, u"none"},
      {"248 characters", long248, u"*.kvq", std::nullopt, kTooLong},
      {"248 after expansion", u"dd", u"*.kvq", ExpansionResult{true, long248, 0}, kTooLong},
      {"extended-length prefix", extended, u"*.kvq", std::nullopt, u"none"},
      {"check 3 before check 4", long248 + u":", u"*.kvq", std::nullopt, kTooLong},
      // Check 4: colons.
      {"colon inside", u"C:\\da:ta", u"*.kvq", std::nullopt, kFormat},
      {"colon after a digit", u"1:\\data", u"*.kvq", ExpansionResult{true, u"1:\\data", 0},
       kFormat},
      {"colon first", u":\\data", u"*.kvq", ExpansionResult{true, u":\\data", 0}, kFormat},
      {"drive after the prefix", u"\\\\?\\C:\\data", u"*.kvq", std::nullopt, u"none"},
      {"colon inside after the prefix", u"\\\\?\\C:\\a:b", u"*.kvq", std::nullopt, kFormat},
      {"colon right after the prefix", u"\\\\?\\:data", u"*.kvq", std::nullopt, kFormat},
      {"check 4 before check 6", u"C:\\a:<b", u"*.kvq", std::nullopt, kFormat},
      // Check 5: blank.
      {"expansion failed", u"C:\\data", u"*.kvq", ExpansionResult{false, u"", 0}, kInvalidPath},
      {"blank full path", u"C:\\data", u"*.kvq", ExpansionResult{true, u" \t", 0}, kInvalidPath},
      // Check 6: invalid path characters.
      {"a bar", u"C:\\da|ta", u"*.kvq", std::nullopt, kInvalidPath},
      {"a control character", u"C:\\da\x1Fta", u"*.kvq", std::nullopt, kInvalidPath},
      {"a double quote", u"C:\\\"data\"", u"*.kvq", std::nullopt, kInvalidPath},
      // Check 7: existence, of the full path.
      {"missing", u"C:\\missing", u"*.kvq", std::nullopt, kNotFound},
      {"existing by its full path", u"C:\\data\\sub\\..\\.", u"*.kvq", std::nullopt, u"none"},
      {"relative", u"..\\data", u"*.kvq", std::nullopt, u"none"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new fake for each row keeps a forced expansion from reaching the rows after it.
    FakeSystem platform;
    // System texts end in a full stop and a line break here, and the expected messages have
    // neither: `Access is denied.\r\n` is raised as `Access is denied`.
    platform.errors.error_texts[5] = u"Access is denied.\r\n";
    platform.errors.error_texts[123] =
        u"The filename, directory name, or volume label syntax is "
        u"incorrect.\r\n";
    // The directory with the `\\?\` prefix is an entry of its own beside `C:\data`. The path of
    // 248 characters is left out, as its rows must fail before existence is looked at.
    platform.files.existing_directories = {u"C:\\data", u"\\\\?\\C:\\data", long247, extended};
    // The forced result is keyed by the directory as passed, before any expansion; the other rows
    // use the fake's own expansion.
    if (c.full_path) platform.files.expansion_results[c.directory] = *c.full_path;
    // No listing is set up, so `none` says only that every check passed, not that a file was
    // found.
    EXPECT_EQ(Raised([&] { ListMatchingFiles(platform, c.directory, c.mask, kKeepAll); }),
              c.raised);
  }
}

// The same checks stay on POSIX: a colon is refused there too, for it has
// no drive letter to follow.
TEST(ScanMatchingFiles, ChecksStayAsTheyAreWithPosixPaths) {
  FakeSystem platform(kPosixPathStyle);
  // Gives the path back unchanged, so that a colon or `<` reaches the checks just as it was
  // passed.
  platform.files.expander = [](std::u16string_view, std::u16string_view path) {
    return std::optional<std::u16string>(path);
  };
  // `/a:b` exists, so its refusal can only come from the colon check. `/a<b` does not exist, yet
  // it is reported for its character, since existence is checked last.
  platform.files.existing_directories = {u"/d", u"/a:b"};
  EXPECT_EQ(Raised([&] { ListMatchingFiles(platform, u"/d", u"*.kvq", kKeepAll); }), u"none");
  EXPECT_EQ(Raised([&] { ListMatchingFiles(platform, u"/a:b", u"*.kvq", kKeepAll); }), kFormat);
  EXPECT_EQ(Raised([&] { ListMatchingFiles(platform, u"/a<b", u"*.kvq", kKeepAll); }),
            kInvalidPath);
}

// One question put to the filter: the directory it was given and the name of the entry.
struct Call {
  std::u16string directory;
  std::u16string name;
  bool operator==(const Call&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a Call when a comparison
// fails.
void PrintTo(const Call& call, std::ostream* os) {
  *os << Show(call.directory) << " | " << Show(call.name);
}

// Holds a directory with one listing and the record of filter calls. GoogleTest builds a new
// fixture for each test, so changes to the listing stay within one test.
class ListingTest : public ::testing::Test {
 protected:
  ListingTest() {
    platform_.files.existing_directories = {u"C:\\data"};
    // The names are unsorted on purpose of the order check. `d.kvq` matches the mask but is a
    // directory, `e.kvq.txt` merely contains the extension, and `B.KVQ` and `c.Kvq` match only
    // when case is ignored. Five files remain for `*.kvq`.
    platform_.files.listings[u"C:\\data\\*"] = {
        {u".", true},          {u"..", true},     {u"z.kvq", false}, {u"d.kvq", true},
        {u"e.kvq.txt", false}, {u"B.KVQ", false}, {u"notes", false}, {u"c.Kvq", false},
        {u".kvq", false},      {u"a.kvq", false}, {u"sub", true},
    };
  }

  // A filter that records its calls and drops the names in `drop`.
  EntryFilter Recording(std::vector<std::u16string> drop = {}) {
    // `drop` is captured by value because the filter outlives this call; `this` is a plain
    // pointer, so the filter must not outlive the fixture. The call is recorded before the answer
    // is worked out, so dropped names are in the record too.
    return [this, drop](std::u16string_view directory, const DirectoryEntry& entry, std::size_t) {
      calls_.push_back({std::u16string(directory), entry.name});
      return std::find(drop.begin(), drop.end(), entry.name) != drop.end();
    };
  }

  FakeSystem platform_;
  std::vector<Call> calls_;
};

TEST_F(ListingTest, KeepsMatchingFilesInEnumerationOrderAndSkipsDirectories) {
  for (const std::u16string& directory : std::vector<std::u16string>{u"C:\\data", u"C:\\data\\"}) {
    SCOPED_TRACE(Show(directory));
    // The record grows across both rounds of the loop unless it is emptied here.
    calls_.clear();
    const Paths kept = ListMatchingFiles(platform_, directory, u"*.kvq", Recording());
    EXPECT_EQ(kept, (Paths{u"C:\\data\\z.kvq", u"C:\\data\\B.KVQ", u"C:\\data\\c.Kvq",
                           u"C:\\data\\.kvq", u"C:\\data\\a.kvq"}));
    // The filter sees the directory exactly as passed.
    EXPECT_EQ(calls_, (std::vector<Call>{{directory, u"z.kvq"},
                                         {directory, u"B.KVQ"},
                                         {directory, u"c.Kvq"},
                                         {directory, u".kvq"},
                                         {directory, u"a.kvq"}}));
    // The enumeration is started with `*` and not with the mask, so the mask has to be applied to
    // the names that come back. The trailing backslash of the second directory must not be doubled
    // in the pattern.
    EXPECT_EQ(platform_.files.find_patterns.back(), u"C:\\data\\*");
    EXPECT_EQ(platform_.files.open_listings, 0);
  }
}

TEST_F(ListingTest, LeavesOutWhatTheFilterDropsAndGoesOnAfterIt) {
  const Paths kept =
      ListMatchingFiles(platform_, u"C:\\data", u"*.kvq", Recording({u"z.kvq", u"c.Kvq"}));
  EXPECT_EQ(kept, (Paths{u"C:\\data\\B.KVQ", u"C:\\data\\.kvq", u"C:\\data\\a.kvq"}));
  // All five matches were asked about, the two dropped ones included.
  EXPECT_EQ(calls_.size(), 5u);
}

// Each matching entry is read ahead, at most kScanLookAhead before it is
// asked about, with the slot it is then asked with; slots go in turn.
TEST_F(ListingTest, TellsEachEntryAheadWithTheSlotItIsAskedWith) {
  std::vector<DirectoryEntry>& listing = platform_.files.listings[u"C:\\data\\*"];
  listing.clear();
  // Three full turns of the slots and one file more, so the slots wrap round and the last entry is
  // told in slot 0 with no full group behind it.
  constexpr std::size_t kFiles = 3 * kScanLookAhead + 1;
  for (std::size_t i = 0; i < kFiles; ++i) {
    std::u16string name(1, static_cast<char16_t>(u'a' + i));
    listing.push_back({name + u".kvq", false});
    // These fail the mask, so they must neither be told nor use up a slot; otherwise the slot
    // numbers and the final counts would be off.
    if (i % 4 == 0) listing.push_back({name + u".txt", false});
  }
  struct Told {
    std::u16string name;
    std::size_t slot;
  };
  // Entries told but not yet asked about, oldest first.
  std::vector<Told> pending;
  std::size_t told = 0;
  std::size_t asked = 0;
  const EntryLookAhead look_ahead = [&](std::u16string_view, const DirectoryEntry& entry,
                                        std::size_t slot) {
    // The expected slot is the count of entries told before this one, modulo the look-ahead, which
    // is why `told` is raised only afterwards.
    EXPECT_EQ(slot, told % kScanLookAhead) << Show(entry.name);
    ++told;
    pending.push_back({entry.name, slot});
    // With no more than this many waiting and the slots going in turn, a slot is not handed out
    // again while its earlier entry still waits.
    EXPECT_LE(pending.size(), kScanLookAhead);
  };
  const EntryFilter filter = [&](std::u16string_view, const DirectoryEntry& entry,
                                 std::size_t slot) {
    ++asked;
    EXPECT_FALSE(pending.empty());
    // EXPECT_FALSE does not end the function, and calling `front` on an empty vector is undefined,
    // so the filter has to leave here.
    if (pending.empty()) return false;
    EXPECT_EQ(pending.front().name, entry.name);
    EXPECT_EQ(pending.front().slot, slot) << Show(entry.name);
    pending.erase(pending.begin());
    return false;
  };
  Paths kept;
  ScanMatchingFiles(
      platform_.files, platform_.errors, u"C:\\data", u"*.kvq", filter,
      [&](std::u16string_view path) { kept.emplace_back(path); }, look_ahead);
  // Equal counts show that the entries still waiting when the enumeration ends are asked about as
  // well.
  EXPECT_EQ(told, kFiles);
  EXPECT_EQ(asked, kFiles);
  EXPECT_EQ(kept.size(), kFiles);
}

TEST_F(ListingTest, AnEnumerationThatCannotStartGivesNothing) {
  // The directory still exists, so the checks pass and it is the enumeration that finds nothing to
  // open.
  platform_.files.listings.clear();
  EXPECT_EQ(ListMatchingFiles(platform_, u"C:\\data", u"*.kvq", Recording()), Paths{});
  EXPECT_TRUE(calls_.empty());
}

TEST_F(ListingTest, TheEnumerationIsClosedWhenTheFilterRaises) {
  const EntryFilter raising = [](std::u16string_view, const DirectoryEntry& entry,
                                 std::size_t) -> bool {
    // `B.KVQ` is the second match, after `z.kvq`, so the exception comes while the listing is open
    // and partly read.
    if (entry.name == u"B.KVQ") throw EArgumentException(u"from the filter");
    return false;
  };
  EXPECT_EQ(Raised([&] { ListMatchingFiles(platform_, u"C:\\data", u"*.kvq", raising); }),
            u"EArgumentException: from the filter");
  EXPECT_EQ(platform_.files.open_listings, 0);
}

TEST_F(ListingTest, NothingIsListedWhenACheckFails) {
  EXPECT_NE(Raised([&] { ListMatchingFiles(platform_, u"C:\\other", u"*.kvq", Recording()); }),
            u"none");
  // No pattern was recorded, so the checks come before the enumeration is started.
  EXPECT_TRUE(platform_.files.find_patterns.empty());
}

}  // namespace
}  // namespace addkvqs
