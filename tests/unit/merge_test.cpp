/*
 * Runs AddKVQsToKVRHST against an in-memory system and checks the console lines and the bytes of
 * the history file, its backup and the temporary file. A World holds the fake platform together
 * with the run context built on it; a test seeds files and listings there, may set faults or
 * hooks, calls Merge once and reads the outcome back from the same fake. The MergeSave tests run
 * once for each way of writing the temporary file and have to set unnamed_files before the merge
 * starts. The table tests build a new World for each row, so no row sees the files or counters of
 * another.
 */
#include "history/merge.h"

#include <gtest/gtest.h>

#include "app/run_report.h"
#include "common/errors.h"
#include "common/utf.h"
#include "tests/support/fake_system.h"
#include "tests/support/raised.h"
#include "tests/support/show.h"

namespace addkvqs {
namespace {

using namespace std::string_literals;
using testing::FakeSystem;
using testing::ShowBytes;
using Paths = std::vector<std::u16string>;
using Entries = std::vector<DirectoryEntry>;

// The UTF-8 byte order mark. A history that starts with it has to be saved with it still in front.
// The literals added to it need the s suffix, because two character arrays cannot be added.
constexpr char kMark[] = "\xEF\xBB\xBF";
const std::u16string kHistory = u"C:\\data\\KVR.HST";
// The names the merge derives from kHistory: the tilde takes the place of the extension's first
// character, while the backup keeps the whole name and gets .BAK after it.
const std::u16string kTemporary = u"C:\\data\\KVR.~ST";
const std::u16string kBackup = u"C:\\data\\KVR.HST.BAK";

DirectoryEntry File(std::u16string name) {
  return {std::move(name), false};
}
DirectoryEntry Directory(std::u16string name) {
  return {std::move(name), true};
}

// One run of the merge on an in-memory C:\data, started from C:\work, with
// standard output on a console window.
struct World {
  // The history and the entries belong to C:\data only. A test that merges into another directory
  // has to add that directory, its history file and its listing itself.
  World(const std::string& history, Entries entries) {
    // Different from the target, so that the change into the target and the way back both show up
    // in directory_changes.
    platform.files.current_directory = u"C:\\work";
    platform.files.existing_directories = {u"C:\\work", u"C:\\data"};
    // The texts end in a period and a line break, as system messages do. The messages expected
    // below carry them without either, so the merge's errors have to trim both.
    platform.errors.error_texts[2] = u"The system cannot find the file specified.\r\n";
    platform.errors.error_texts[5] = u"Access is denied.\r\n";
    platform.files.files[kHistory] = history;
    // The listing is found under this one key whether the target is given as C:\data or as
    // C:\data\. It holds every entry of the directory, so picking the .kvq files is left to the
    // code under test.
    platform.files.listings[u"C:\\data\\*"] = std::move(entries);
  }

  // Runs the merge and answers the error line it would end with, or "none".
  std::u16string Merge(std::u16string_view target) {
    return testing::Raised([&] { AddKVQsToKVRHST(run, target); });
  }

  std::string Output() const { return platform.streams.Written(StdStream::kOutput); }
  // The bytes of a file for comparison, or "(none)" when it does not exist.
  std::string Bytes(const std::u16string& path) const {
    const auto file = platform.files.files.find(path);
    return file == platform.files.files.end() ? "(none)" : ShowBytes(file->second);
  }

  // Members are constructed in the order of their declaration: console is built from parts of
  // platform, reporter from console, and run from parts of platform, reporter and counters. Moving
  // one above something it is built from would hand it an object that does not exist yet.
  FakeSystem platform;
  Console console{platform.streams, platform.text, platform.errors};
  ConsoleMergeReporter reporter{console};
  RunCounters counters;
  RunContext run{platform.files, platform.text, platform.errors, reporter, counters};
};

// Both ways of writing the temporary file: made under its name, or made
// without one, written on a thread of its own and named once the console
// lines are out.
class MergeSave : public ::testing::TestWithParam<bool> {
 protected:
  // True when the temporary file is to be made without a name. GetParam works only inside a
  // running parameterized test.
  static bool Unnamed() { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(BothWays, MergeSave, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // These become the last part of the test names, where GoogleTest
                           // accepts only letters, digits and underscores and wants each one to be
                           // unique.
                           return info.param ? "NamedOnceWritten" : "CreatedUnderItsName";
                         });

// Follows one successful run from the target directory to the swap. Of the five entries listed,
// the two dot directories and KVR64.EXE drop out, a.kvq is already in the history and b.kvq is
// new, so each counter ends at 1.
TEST_P(MergeSave, TheRoadOfOneRun) {
  // The last=3 line follows the existing zf entry, which shows that a new entry goes to the end of
  // the file and not next to its like.
  const std::string old_history = kMark + "[settings]\r\nzf=@C:\\Tools\\KVR\\a.kvq\r\nlast=3\r\n"s;
  // The default C:\data stays empty because this run works in C:\Tools\KVR.
  World world("", {});
  FakeSystem& p = world.platform;
  p.files.unnamed_files = Unnamed();
  p.files.existing_directories.insert(u"C:\\Tools\\KVR");
  p.files.files[u"C:\\Tools\\KVR\\KVR.HST"] = old_history;
  p.files.listings[u"C:\\Tools\\KVR\\*"] = {Directory(u"."), Directory(u".."), File(u"a.kvq"),
                                            File(u"KVR64.EXE"), File(u"b.kvq")};

  EXPECT_EQ(world.Merge(u"C:\\Tools\\KVR\\"), u"none");

  EXPECT_EQ(world.Output(), "Skipping: a.kvq\r\nAdding:   b.kvq\r\n");
  EXPECT_EQ(world.counters.SkippedCount, 1);
  EXPECT_EQ(world.counters.AddedCount, 1);
  EXPECT_EQ(world.Bytes(u"C:\\Tools\\KVR\\KVR.HST"),
            ShowBytes(old_history + "zf=@C:\\Tools\\KVR\\b.kvq\r\n"));
  EXPECT_EQ(world.Bytes(u"C:\\Tools\\KVR\\KVR.HST.BAK"), ShowBytes(old_history));
  EXPECT_EQ(world.Bytes(u"C:\\Tools\\KVR\\KVR.~ST"), "(none)");
  // Fatal on a mismatch, because the lines below read element 0.
  ASSERT_EQ(p.files.replacements.size(), 1u);
  EXPECT_EQ(p.files.replacements[0].replaced, u"C:\\Tools\\KVR\\KVR.HST");
  EXPECT_EQ(p.files.replacements[0].replacement, u"C:\\Tools\\KVR\\KVR.~ST");
  EXPECT_EQ(p.files.replacements[0].backup, u"C:\\Tools\\KVR\\KVR.HST.BAK");
  // Into the target directory and back.
  EXPECT_EQ(p.files.directory_changes, (Paths{u"C:\\Tools\\KVR\\", u"C:\\work"}));
  EXPECT_EQ(p.files.current_directory, u"C:\\work");
}

// A merge that adds at least one line. The history is used twice: as the starting content and as
// the bytes expected in the backup.
struct AppendCase {
  const char* what;
  std::u16string target;
  std::string history;
  Entries entries;
  std::string output;
  std::string saved;
};

// Paths are compared without regard to ASCII case, and a bare name such as c.kvq counts as one in
// the target directory. The zf key itself is matched exactly, so a ZF line does not count, and a
// short name like DATA~1 is compared as it is written, not resolved.
TEST(Merge, AppendsOneEntryPerFileNotListedAfterTheLoadedLines) {
  // In the third row the directory gives b, a, C. Both a.kvq and C.KVQ are listed in the history,
  // so their Skipping lines come out first and b.kvq follows although it was found first. The last
  // line, y=2, has no line end; it gets one before the new entry, or the two would run together.
  const AppendCase cases[] = {
      {"one new file",
       u"C:\\data",
       "",
       {File(u"a.kvq")},
       "Adding:   a.kvq\r\n",
       "zf=@C:\\data\\a.kvq\r\n"},
      {"a target with its trailing separator",
       u"C:\\data\\",
       "zf=@C:\\data\\a.kvq\r\n",
       {File(u"a.kvq"), File(u"b.kvq")},
       "Skipping: a.kvq\r\nAdding:   b.kvq\r\n",
       "zf=@C:\\data\\a.kvq\r\nzf=@C:\\data\\b.kvq\r\n"},
      {"all Skipping lines come first",
       u"C:\\data",
       kMark + "x=1\r\nzf=@C:\\DATA\\A.KVQ\r\nzf=@c.kvq\r\ny=2"s,
       {File(u"b.kvq"), File(u"a.kvq"), File(u"C.KVQ")},
       "Skipping: a.kvq\r\nSkipping: C.KVQ\r\nAdding:   b.kvq\r\n",
       kMark + "x=1\r\nzf=@C:\\DATA\\A.KVQ\r\nzf=@c.kvq\r\ny=2\r\nzf=@C:\\data\\b.kvq\r\n"s},
      {"names as the directory lists them, in its order",
       u"C:\\data",
       "",
       {File(u"Z.Kvq"), File(u".kvq"), File(u"x.y.KVQ")},
       "Adding:   Z.Kvq\r\nAdding:   .kvq\r\nAdding:   x.y.KVQ\r\n",
       "zf=@C:\\data\\Z.Kvq\r\nzf=@C:\\data\\.kvq\r\nzf=@C:\\data\\x.y.KVQ\r\n"},
      {"a short name does not match",
       u"C:\\data",
       "zf=@C:\\DATA~1\\a.kvq\r\n",
       {File(u"a.kvq")},
       "Adding:   a.kvq\r\n",
       "zf=@C:\\DATA~1\\a.kvq\r\nzf=@C:\\data\\a.kvq\r\n"},
      {"nor does ZF",
       u"C:\\data",
       "ZF=@C:\\data\\a.kvq\r\n",
       {File(u"a.kvq")},
       "Adding:   a.kvq\r\n",
       "ZF=@C:\\data\\a.kvq\r\nzf=@C:\\data\\a.kvq\r\n"},
      {"nor an entry in another directory",
       u"C:\\data",
       "zf=@C:\\other\\a.kvq\r\n",
       {File(u"a.kvq")},
       "Adding:   a.kvq\r\n",
       "zf=@C:\\other\\a.kvq\r\nzf=@C:\\data\\a.kvq\r\n"},
      {"directories and other names never count",
       u"C:\\data",
       "x\r\n",
       {Directory(u"d.kvq"), File(u"e.kvq.txt"), File(u"h.kvq")},
       "Adding:   h.kvq\r\n",
       "x\r\nzf=@C:\\data\\h.kvq\r\n"},
  };
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.what);
    World world(c.history, c.entries);
    EXPECT_EQ(world.Merge(c.target), u"none");
    EXPECT_EQ(world.Output(), c.output);
    EXPECT_EQ(world.Bytes(kHistory), ShowBytes(c.saved));
    EXPECT_EQ(world.Bytes(kBackup), ShowBytes(c.history));
    // Gone because the replacement turned it into the history file.
    EXPECT_EQ(world.Bytes(kTemporary), "(none)");
    EXPECT_EQ(world.platform.files.replacements.size(), 1u);
  }
}

// A merge that adds nothing. The history has to keep its exact bytes, so it is also the expected
// result.
struct UnchangedCase {
  const char* what;
  std::string history;
  std::optional<Entries> entries;  // nothing: the enumeration cannot start
  std::string output;
};

TEST(Merge, NothingIsWrittenWhenNothingIsAdded) {
  // The histories are ones that a rewrite could alter: a lone carriage return at the end, a last
  // line without an end, and text behind a NUL. In the NUL row the s suffix keeps the NUL and the
  // tail in the string; x.kvq is listed before the NUL, so nothing is added and the tail stays in
  // the file.
  const UnchangedCase cases[] = {
      {"no kvq files", "zf=@C:\\data\\a.kvq\r", Entries{File(u"a.txt"), Directory(u"b.kvq")}, ""},
      {"all listed", "zf=@C:\\data\\a.kvq\r\nzf=@b.kvq", Entries{File(u"b.kvq"), File(u"a.kvq")},
       "Skipping: b.kvq\r\nSkipping: a.kvq\r\n"},
      {"a file cut at a NUL",
       "\xFF\xFE"s + EncodeUtf16(u"zf=@x.kvq\r\n\0tail"s, ByteOrder::kLittleEndian),
       Entries{File(u"x.kvq")}, "Skipping: x.kvq\r\n"},
      {"an enumeration that cannot start", "x\r\n", std::nullopt, ""},
  };
  for (const UnchangedCase& c : cases) {
    SCOPED_TRACE(c.what);
    World world(c.history, c.entries.value_or(Entries{}));
    // An empty listing still enumerates and finds nothing. Removing the listing altogether is what
    // keeps the enumeration from starting, and the merge has to end without an error in that case
    // too.
    if (!c.entries) world.platform.files.listings.clear();
    // A leftover that must survive: were the temporary file opened before it is known that there
    // is something to add, these bytes would be lost.
    world.platform.files.files[kTemporary] = "left by an earlier run";
    EXPECT_EQ(world.Merge(u"C:\\data"), u"none");
    EXPECT_EQ(world.Output(), c.output);
    EXPECT_EQ(world.Bytes(kHistory), ShowBytes(c.history));
    EXPECT_EQ(world.Bytes(kTemporary), ShowBytes("left by an earlier run"));
    EXPECT_EQ(world.Bytes(kBackup), "(none)");
    EXPECT_TRUE(world.platform.files.created.empty());
    EXPECT_TRUE(world.platform.files.replacements.empty());
    EXPECT_EQ(world.counters.AddedCount, 0);
  }
}

// The leftover is longer than the 22 bytes of new content. If it were overwritten without being
// cut, its tail would end up in the history file.
TEST_P(MergeSave, AnOlderBackupAndTemporaryFileAreReplaced) {
  World world("x\r\n", {File(u"a.kvq")});
  world.platform.files.unnamed_files = Unnamed();
  world.platform.files.files[kBackup] = "older backup";
  world.platform.files.files[kTemporary] =
      "left by an earlier run, and longer than the new content";
  EXPECT_EQ(world.Merge(u"C:\\data"), u"none");
  EXPECT_EQ(world.Bytes(kHistory), ShowBytes("x\r\nzf=@C:\\data\\a.kvq\r\n"));
  EXPECT_EQ(world.Bytes(kBackup), ShowBytes("x\r\n"));
  EXPECT_EQ(world.Bytes(kTemporary), "(none)");
}

// One way for the merge to fail, with the point it reaches before that. The output shows how many
// console lines were already out.
struct FailureCase {
  const char* what;
  std::u16string target;
  // Runs after the World is complete and unnamed_files is set, so it can replace files and
  // listings as well as set faults.
  std::function<void(FakeSystem&)> arrange;
  std::u16string raised;
  std::string output;
  // False only where the target is refused before any file is opened.
  bool history_opened;
  // True when a file stands under the temporary name at the end of the run.
  bool temporary_made;
};

// Every failure leaves the history file with its exact bytes, makes no
// backup, and leaves the current directory where the merge put it.
TEST_P(MergeSave, AFailureStopsTheRunAndKeepsTheHistoryFile) {
  // Lists a.kvq but not b.kvq, so with the default entries a run prints one Skipping line and one
  // Adding line before it saves.
  const std::string history = "zf=@C:\\data\\a.kvq\r\n";
  // 3 + 245 = 248 units. The history file is still opened at this length; the error comes from the
  // scan that follows.
  const std::u16string long_target = u"C:\\" + std::u16string(245, u'd');
  const FailureCase cases[] = {
      {"an invalid character in the target", u"C:\\da|ta", [](FakeSystem&) {},
       u"EArgumentException: Invalid characters in path", "", false, false},
      {"a missing history file", u"C:\\data", [](FakeSystem& p) { p.files.files.erase(kHistory); },
       u"EFOpenError: Cannot open file \"C:\\data\\KVR.HST\". The system cannot find the file "
       u"specified",
       "", true, false},
      {"a target too long for the scan", long_target,
       [&](FakeSystem& p) {
         p.files.existing_directories.insert(long_target);
         p.files.files[long_target + u"\\KVR.HST"] = "zf=@" + std::string(245, 'd') + "\\a.kvq\r\n";
         p.files.listings[long_target + u"\\*"] = {File(u"a.kvq")};
       },
       u"EPathTooLongException: The specified path is too long", "", true, false},
      {"an invalid name after a Skipping line", u"C:\\data",
       [](FakeSystem& p) {
         // The scan prints the Skipping line for a.kvq, then stops at the control character in the
         // second name, so c.kvq gets no line.
         p.files.listings[u"C:\\data\\*"] = {File(u"a.kvq"), File(u"b\x01.kvq"), File(u"c.kvq")};
       },
       u"EArgumentException: Invalid characters in path", "Skipping: a.kvq\r\n", true, false},
      {"an Adding line that cannot be written", u"C:\\data",
       [](FakeSystem& p) { p.streams.stream_write_errors[0][2] = 5; },
       u"EInOutError: File access denied", "Skipping: a.kvq\r\n", true, false},
      {"an appended name the ANSI code page cannot hold", u"C:\\data",
       [](FakeSystem& p) {
         p.files.listings[u"C:\\data\\*"] = {File(u"a.kvq"), File(u"\u03B1.kvq")};
       },
       u"EEncodingError: Cannot save file \"C:\\data\\KVR.HST\": line 2 cannot be written back "
       u"unchanged in the file's encoding",
       "Skipping: a.kvq\r\nAdding:   \xCE\xB1.kvq\r\n", true, false},
      {"the temporary file cannot be created", u"C:\\data",
       [](FakeSystem& p) { p.files.create_errors[kTemporary] = 5; },
       u"EFCreateError: Cannot create file \"C:\\data\\KVR.~ST\". Access is denied",
       "Skipping: a.kvq\r\nAdding:   b.kvq\r\n", true, false},
      {"the temporary file cannot be written", u"C:\\data",
       [](FakeSystem& p) {
         // Both ways need a fault. When the unnamed file refuses its writes, the merge writes
         // again under the temporary name, and without the first fault that second attempt would
         // succeed.
         p.files.file_faults[kTemporary].writes = {0, 0};
         p.files.unnamed_writes = {0, 0};
       },
       u"EWriteError: Stream write error", "Skipping: a.kvq\r\nAdding:   b.kvq\r\n", true, true},
      {"the history file changes meanwhile", u"C:\\data",
       [](FakeSystem& p) {
         p.files.after_close = [&p](const std::u16string& path) {
           // Other files are closed during a run as well; only the close of the temporary one
           // marks the moment between writing and swapping.
           if (path != kTemporary) return;
           p.files.files[kHistory] = "zf=@C:\\data\\c.kvq\r\n";
           p.files.Touch(kHistory);
         };
       },
       u"EFileChangedError: File \"C:\\data\\KVR.HST\" was changed by another program while "
       u"this run worked on it; it was left as that program wrote it",
       "Skipping: a.kvq\r\nAdding:   b.kvq\r\n", true, true},
      {"the replacement fails", u"C:\\data", [](FakeSystem& p) { p.files.replace_error = 5; },
       u"EOSError: System Error.  Code: 5.\r\nAccess is denied",
       "Skipping: a.kvq\r\nAdding:   b.kvq\r\n", true, true},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    World world(history, {File(u"a.kvq"), File(u"b.kvq")});
    FakeSystem& p = world.platform;
    p.files.unnamed_files = Unnamed();
    c.arrange(p);
    // Taken after arrange, so that a removed or added file counts as the starting state.
    const std::map<std::u16string, std::string> before = p.files.files;
    EXPECT_EQ(world.Merge(c.target), c.raised);
    EXPECT_EQ(world.Output(), c.output);
    EXPECT_EQ(!p.files.opened.empty(), c.history_opened);
    // Only the temporary file may have changed, and only after it was made.
    std::map<std::u16string, std::string> after = p.files.files;
    if (c.temporary_made) {
      EXPECT_TRUE(after.contains(kTemporary));
      after.erase(kTemporary);
    }
    // Here the hook itself rewrote the history file, so the old bytes are put back for the
    // comparison; AHistoryFileChangedMeanwhileKeepsWhatTheOtherProgramWrote checks the new ones.
    // Calling at() outside this case would throw for the row without a history file.
    if (c.raised.starts_with(u"EFileChangedError")) after[kHistory] = before.at(kHistory);
    // Comparing the whole map also shows that no backup or other file appeared.
    EXPECT_EQ(after, before);
    // One change only: a failed run does not go back to C:\work.
    EXPECT_EQ(p.files.directory_changes, Paths{c.target});
    // Files and listings have to be closed on the error path too.
    EXPECT_EQ(p.files.open_files, 0);
    EXPECT_EQ(p.files.open_listings, 0);
  }
}

TEST_P(MergeSave, AFailedReplacementLeavesTheNewContentInTheTemporaryFile) {
  World world("x\r\n", {File(u"a.kvq")});
  world.platform.files.unnamed_files = Unnamed();
  world.platform.files.replace_error = 5;
  EXPECT_NE(world.Merge(u"C:\\data"), u"none");
  // The finished content stays available under the temporary name when the swap fails.
  EXPECT_EQ(world.Bytes(kTemporary), ShowBytes("x\r\nzf=@C:\\data\\a.kvq\r\n"));
  EXPECT_EQ(world.Bytes(kHistory), ShowBytes("x\r\n"));
}

TEST_P(MergeSave, AHistoryFileChangedMeanwhileKeepsWhatTheOtherProgramWrote) {
  World world("x\r\n", {File(u"a.kvq")});
  FakeSystem& p = world.platform;
  p.files.unnamed_files = Unnamed();
  p.files.after_close = [&p](const std::u16string& path) {
    if (path != kTemporary) return;
    p.files.files[kHistory] = "x\r\nzf=@C:\\data\\z.kvq\r\n";
    p.files.Touch(kHistory);
  };
  EXPECT_NE(world.Merge(u"C:\\data"), u"none");
  EXPECT_EQ(world.Bytes(kHistory), ShowBytes("x\r\nzf=@C:\\data\\z.kvq\r\n"));
  EXPECT_FALSE(p.files.files.contains(kBackup));
}

// The last look comes once the replacement has begun: a line another
// program writes after the earlier looks still keeps the history file.
TEST_P(MergeSave, AHistoryFileChangedRightBeforeTheSwapIsKept) {
  World world("x\r\n", {File(u"a.kvq")});
  FakeSystem& p = world.platform;
  p.files.unnamed_files = Unnamed();
  // Runs inside the replacement, later than the after_close hook of the test above.
  p.files.before_last_look = [&p] {
    p.files.files[kHistory] = "x\r\nzf=@C:\\data\\z.kvq\r\n";
    p.files.Touch(kHistory);
  };
  EXPECT_EQ(world.Merge(u"C:\\data"),
            u"EFileChangedError: File \"C:\\data\\KVR.HST\" was changed by another program "
            u"while this run worked on it; it was left as that program wrote it");
  EXPECT_EQ(world.Bytes(kHistory), ShowBytes("x\r\nzf=@C:\\data\\z.kvq\r\n"));
  EXPECT_EQ(world.Bytes(kTemporary), ShowBytes("x\r\nzf=@C:\\data\\a.kvq\r\n"));
  // The attempt is recorded although the history file was not swapped.
  EXPECT_EQ(p.files.replacements.size(), 1u);
}

// The temporary file gets its name only once every console line of the
// scan is out, whichever way it is written.
TEST_P(MergeSave, TheTemporaryFileIsNamedAfterTheLastAddingLine) {
  World world("zf=@C:\\data\\a.kvq\r\n", {File(u"a.kvq"), File(u"b.kvq"), File(u"c.kvq")});
  FakeSystem& p = world.platform;
  p.files.unnamed_files = Unnamed();
  // Tells a hook that never ran for the temporary file from one that ran before any output.
  std::string output_when_named = "(never named)";
  p.files.after_close = [&](const std::u16string& path) {
    if (path == kTemporary) output_when_named = world.Output();
  };
  EXPECT_EQ(world.Merge(u"C:\\data"), u"none");
  EXPECT_EQ(output_when_named, "Skipping: a.kvq\r\nAdding:   b.kvq\r\nAdding:   c.kvq\r\n");
  // The path appears in exactly one of the two lists: named for a file that got its name
  // afterwards, created for one opened under it.
  EXPECT_EQ(p.files.named, Unnamed() ? Paths{kTemporary} : Paths{});
  EXPECT_EQ(p.files.created, Unnamed() ? Paths{} : Paths{kTemporary});
}

// A disturbance of the unnamed file. The run has to succeed in each case; only the way to the
// result differs.
struct UnnamedFaultCase {
  const char* what;
  std::function<void(FakeSystem&)> arrange;
  bool named;  // the unnamed file got its name all the same
};

// Where a step of the unnamed file fails, nothing is named and the file is
// written the ordinary way, with the same bytes as ever.
TEST(Merge, AnUnnamedFileThatFailsIsWrittenAgainUnderItsName) {
  // A short write is no failure: after 3 bytes, here just the byte order mark, the next write goes
  // on with the rest and the file is named. A refused write, flush or name gives the unnamed file
  // up.
  const UnnamedFaultCase cases[] = {
      {"a write is refused",
       [](FakeSystem& p) {
         p.files.unnamed_writes = {0, 0};
       },
       false},
      {"a write puts out part, the next one the rest",
       [](FakeSystem& p) { p.files.unnamed_writes = {3}; }, true},
      {"the flush fails", [](FakeSystem& p) { p.files.unnamed_flush_error = 5; }, false},
      {"the name is refused", [](FakeSystem& p) { p.files.unnamed_name_error = 5; }, false},
  };
  const std::string old_history = kMark + "x\r\n"s;
  const std::string new_history = old_history + "zf=@C:\\data\\a.kvq\r\n";
  for (const UnnamedFaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    World world(old_history, {File(u"a.kvq")});
    FakeSystem& p = world.platform;
    p.files.unnamed_files = true;
    c.arrange(p);
    EXPECT_EQ(world.Merge(u"C:\\data"), u"none");
    EXPECT_EQ(world.Output(), "Adding:   a.kvq\r\n");
    EXPECT_EQ(world.Bytes(kHistory), ShowBytes(new_history));
    EXPECT_EQ(world.Bytes(kBackup), ShowBytes(old_history));
    // The unnamed way is tried first in every row, also where the file is then created under its
    // name.
    EXPECT_EQ(p.files.made_unnamed, Paths{kTemporary});
    EXPECT_EQ(p.files.named, c.named ? Paths{kTemporary} : Paths{});
    EXPECT_EQ(p.files.created, c.named ? Paths{} : Paths{kTemporary});
    EXPECT_EQ(p.files.open_files, 0);
  }
}

}  // namespace
}  // namespace addkvqs
