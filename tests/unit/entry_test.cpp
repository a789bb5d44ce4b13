/*
 * Runs the program's top level against an in-memory system and checks the target directory it
 * picks, the error a failed host lookup turns into, and what a whole run prints, saves and
 * returns. Most tests walk a table, and each case builds its own FakeSystem, so no state passes
 * from one case to the next. A case sets up the fake first, then makes the call, then compares
 * what the call returned or threw with what the fake recorded.
 */
#include "app/entry.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/host_lookup.h"
#include "common/errors.h"
#include "tests/support/fake_system.h"
#include "tests/support/raised.h"
#include "tests/support/show.h"

namespace addkvqs {
namespace {

using testing::FakeSystem;
using Paths = std::vector<std::u16string>;

// One set of process facts and the directory they must lead to. In each case the arguments hold
// either the raw command line or the split list, never both.
struct TargetCase {
  const char* what;
  CommandLineArguments arguments;
  bool wow64;
  // Maps a name searched for to the path found; a name that is absent is not found.
  std::map<std::u16string, std::u16string> executables;
  std::u16string target;
  // Names the lookup must ask for, in order. Empty means an argument settled the target and no
  // lookup may happen.
  Paths searched;
};

// The first non-empty argument after the program name wins, then the directory part of the host's
// path, then the current directory, here C:\work. For example, `addkvqs "" D:\x E:\y` gives D:\x:
// the empty pair of quotes is skipped and E:\y is not used.
TEST(ChooseTargetDirectory, TakesTheArgumentElseTheHostDirectoryElseTheCurrentDirectory) {
  // The two hosts lie in different directories, so the result shows which of them was used.
  const std::map<std::u16string, std::u16string> both = {
      {u"KVR64.EXE", u"C:\\Tools\\KVR\\KVR64.EXE"}, {u"KVR.EXE", u"C:\\Old\\KVR.EXE"}};
  // The directory part keeps its final separator or drive colon: D:KVR64.EXE gives D:, while a
  // bare KVR64.EXE has none and falls through to C:\work. A host of the other bitness is not
  // tried: with wow64 false only KVR.EXE is searched for, even when KVR64.EXE is the one that
  // exists.
  const TargetCase cases[] = {
      {"an absolute argument",
       {std::nullopt, {u"addkvqs", u"C:\\data"}},
       true,
       both,
       u"C:\\data",
       {}},
      {"an argument with a trailing separator",
       {std::nullopt, {u"addkvqs", u"C:\\data\\"}},
       true,
       both,
       u"C:\\data\\",
       {}},
      {"a relative argument is made absolute",
       {std::nullopt, {u"addkvqs", u"data"}},
       true,
       both,
       u"C:\\work\\data",
       {}},
      {"so is one with dot-dot",
       {std::nullopt, {u"addkvqs", u"..\\data\\"}},
       true,
       both,
       u"C:\\data\\",
       {}},
      {"and one that expansion would change",
       {std::nullopt, {u"addkvqs", u"C:/data/./x"}},
       true,
       both,
       u"C:\\data\\x",
       {}},
      {"empty arguments are skipped",
       {std::nullopt, {u"addkvqs", u"", u"D:\\x"}},
       true,
       both,
       u"D:\\x",
       {}},
      {"the raw command line", {u"addkvqs \"\" D:\\x E:\\y", {}}, true, both, u"D:\\x", {}},
      {"the 64-bit host",
       {std::nullopt, {u"addkvqs"}},
       true,
       both,
       u"C:\\Tools\\KVR\\",
       {u"KVR64.EXE"}},
      {"the 32-bit host", {std::nullopt, {u"addkvqs"}}, false, both, u"C:\\Old\\", {u"KVR.EXE"}},
      {"only the other host exists",
       {std::nullopt, {u"addkvqs"}},
       false,
       {{u"KVR64.EXE", u"C:\\Tools\\KVR\\KVR64.EXE"}},
       u"C:\\work",
       {u"KVR.EXE"}},
      {"an argument of a pair of quotes alone",
       {u"addkvqs \"\"", {}},
       true,
       both,
       u"C:\\Tools\\KVR\\",
       {u"KVR64.EXE"}},
      {"a host path without a directory part",
       {std::nullopt, {u"addkvqs"}},
       true,
       {{u"KVR64.EXE", u"KVR64.EXE"}},
       u"C:\\work",
       {u"KVR64.EXE"}},
      {"a host on a drive's current directory",
       {std::nullopt, {u"addkvqs"}},
       true,
       {{u"KVR64.EXE", u"D:KVR64.EXE"}},
       u"D:",
       {u"KVR64.EXE"}},
  };
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSystem platform;
    platform.process.arguments = c.arguments;
    platform.process.wow64 = c.wow64;
    platform.process.executables = c.executables;
    // This call has to come before the next two checks, which read what it left recorded in the
    // fake.
    EXPECT_EQ(ChooseTargetDirectory(platform.process, platform.files), c.target);
    EXPECT_EQ(platform.process.searched_names, c.searched);
    // The bitness is asked for once when a host is needed and not at all when an argument decides.
    EXPECT_EQ(platform.process.wow64_queries, c.searched.empty() ? 0 : 1);
  }
}

// The path style is given to the fake when it is built. The wow64 flag keeps its default, under
// which KVR64.EXE is the name looked up.
TEST(ChooseTargetDirectory, PosixHostDirectoryEndsInASlash) {
  FakeSystem platform(kPosixPathStyle);
  platform.process.arguments = {std::nullopt, {u"addkvqs"}};
  platform.process.executables = {{u"KVR64.EXE", u"/opt/kvr/KVR64.EXE"}};
  EXPECT_EQ(ChooseTargetDirectory(platform.process, platform.files), u"/opt/kvr/");
}

struct LookupFailure {
  const char* what;
  std::function<void(FakeSystem&)> arrange;
  // Names the hosts still in question: both when the probe itself fails, since the bitness is then
  // unknown, otherwise just the one searched for.
  std::u16string message;
  std::u16string inner;  // class and message, or empty for none
};

// With wow64 false and search error 8, the outer message is "Could not find KVR.EXE!" and the
// EOSError with code 8 sits inside. A foreign exception is wrapped as well, but leaves no inner
// error line.
TEST(FindHostExecutable, EveryFailureBecomesCouldNotFindWithTheOriginalInside) {
  const LookupFailure cases[] = {
      {"the probe fails", [](FakeSystem& p) { p.process.wow64_error = 6; },
       u"Could not find KVR64.EXE or KVR.EXE!",
       u"EOSError: System Error.  Code: 6.\r\nThe handle is invalid"},
      {"the search fails", [](FakeSystem& p) { p.process.search_error = 8; },
       u"Could not find KVR64.EXE!",
       u"EOSError: System Error.  Code: 8.\r\nNot enough memory resources are available to "
       u"process this command"},
      {"the 32-bit search fails",
       [](FakeSystem& p) {
         p.process.wow64 = false;
         p.process.search_error = 8;
       },
       u"Could not find KVR.EXE!",
       u"EOSError: System Error.  Code: 8.\r\nNot enough memory resources are available to "
       u"process this command"},
      {"something outside the family",
       [](FakeSystem& p) { p.process.search_throws_foreign = true; }, u"Could not find KVR64.EXE!",
       u""},
  };
  for (const LookupFailure& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSystem platform;
    // The texts end in a period and CR LF, which the expected inner lines lack, so the trimming is
    // checked too.
    platform.errors.error_texts[6] = u"The handle is invalid.\r\n";
    platform.errors.error_texts[8] =
        u"Not enough memory resources are available to process this command.\r\n";
    c.arrange(platform);
    try {
      FindHostExecutable(platform.process);
      // Reached only if the call returns; it records the failure and lets the remaining cases run.
      ADD_FAILURE() << "nothing raised";
    } catch (const Exception& error) {
      // The handler also takes derived classes, so the exact class name is what shows that an
      // EOSError did not come through unwrapped.
      EXPECT_EQ(std::u16string(error.ClassName()), u"Exception");
      EXPECT_EQ(error.Message(), c.message);
      EXPECT_EQ(testing::InnerErrorLineOf(error), c.inner);
    }
  }
}

// A whole run on an in-memory C:\data, with both streams on console windows.
struct RunCase {
  const char* what;
  std::vector<std::u16string> arguments;
  std::function<void(FakeSystem&)> arrange;
  std::string output;
  std::string error;
};

// Failures also end in status 0 and show as "class: message" on the error stream. Lines printed
// before a failure stay: when replacing the file fails, the three progress lines are there but no
// summary.
TEST(RunAddKvqs, EndsWithTheSummaryLineOrOneErrorLineAndStatusZero) {
  const RunCase cases[] = {
      {"two added, one skipped",
       {u"addkvqs", u"C:\\data"},
       [](FakeSystem&) {},
       "Skipping: a.kvq\r\nAdding:   b.kvq\r\nAdding:   c.kvq\r\n"
       "3 files found; 2 files added to KVR.HST.\r\n",
       ""},
      {"nothing found",
       {u"addkvqs", u"C:\\data"},
       [](FakeSystem& p) { p.files.listings[u"C:\\data\\*"] = {}; },
       "0 files found; 0 files added to KVR.HST.\r\n",
       ""},
      {"the plural for one as well",
       {u"addkvqs", u"C:\\data"},
       [](FakeSystem& p) {
         p.files.listings[u"C:\\data\\*"] = {{u"b.kvq", false}};
       },
       "Adding:   b.kvq\r\n1 files found; 1 files added to KVR.HST.\r\n",
       ""},
      {"the host directory",
       {u"addkvqs"},
       [](FakeSystem& p) { p.process.executables[u"KVR64.EXE"] = u"C:\\data\\KVR64.EXE"; },
       "Skipping: a.kvq\r\nAdding:   b.kvq\r\nAdding:   c.kvq\r\n"
       "3 files found; 2 files added to KVR.HST.\r\n",
       ""},
      {"no history file",
       {u"addkvqs", u"C:\\data"},
       [](FakeSystem& p) { p.files.files.clear(); },
       "",
       "EFOpenError: Cannot open file \"C:\\data\\KVR.HST\". The system cannot find the file "
       "specified\r\n"},
      {"a two-line message",
       {u"addkvqs", u"C:\\data"},
       [](FakeSystem& p) { p.files.replace_error = 5; },
       "Skipping: a.kvq\r\nAdding:   b.kvq\r\nAdding:   c.kvq\r\n",
       "EOSError: System Error.  Code: 5.\r\nAccess is denied\r\n"},
      {"the lookup fails before anything else",
       {u"addkvqs"},
       [](FakeSystem& p) { p.process.wow64_error = 6; },
       "",
       "Exception: Could not find KVR64.EXE or KVR.EXE!\r\n"},
      {"the summary line cannot be written",
       {u"addkvqs", u"C:\\data"},
       [](FakeSystem& p) {
         // With nothing listed there are no progress lines, so the summary is the first text to
         // meet the missing output stream, and its failure is reported on the error stream.
         p.files.listings[u"C:\\data\\*"] = {};
         p.streams.stream_kinds[0] = StreamKind::kMissing;
       },
       "",
       "EInOutError: I/O error 105\r\n"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSystem platform;
    platform.process.arguments = {std::nullopt, c.arguments};
    platform.files.existing_directories = {u"C:\\work", u"C:\\data"};
    platform.errors.error_texts = {{2, u"The system cannot find the file specified.\r\n"},
                                   {5, u"Access is denied.\r\n"}};
    // The history already names a.kvq, so of the three files listed below only b.kvq and c.kvq are
    // added, giving "3 files found; 2 files added".
    platform.files.files[u"C:\\data\\KVR.HST"] = "zf=@C:\\data\\a.kvq\r\n";
    platform.files.listings[u"C:\\data\\*"] = {
        {u"a.kvq", false}, {u"b.kvq", false}, {u"c.kvq", false}};
    // Runs after the defaults so that a case can replace or clear them.
    c.arrange(platform);
    Console console(platform.streams, platform.text, platform.errors);
    EXPECT_EQ(RunAddKvqs(platform.Roles(), console), 0);
    // Comes before the comparisons so that text the console may still hold is counted.
    console.FlushAtExit();
    EXPECT_EQ(platform.streams.Written(StdStream::kOutput), c.output);
    EXPECT_EQ(platform.streams.Written(StdStream::kError), c.error);
  }
}

// From C:\work, ..\data resolves to C:\data, and the entry must carry that full path. A relative
// one would depend on the directory it is later read from.
TEST(RunAddKvqs, TheEntriesOfARelativeTargetAreAbsolute) {
  FakeSystem platform;
  platform.process.arguments = {std::nullopt, {u"addkvqs", u"..\\data"}};
  platform.files.existing_directories = {u"C:\\work", u"C:\\data"};
  platform.files.files[u"C:\\data\\KVR.HST"] = "";
  platform.files.listings[u"C:\\data\\*"] = {{u"b.kvq", false}};
  Console console(platform.streams, platform.text, platform.errors);
  EXPECT_EQ(RunAddKvqs(platform.Roles(), console), 0);
  EXPECT_EQ(platform.files.files[u"C:\\data\\KVR.HST"], "zf=@C:\\data\\b.kvq\r\n");
}

// A failure is normally turned into an error line and status 0. Two kinds leave RunAddKvqs as
// exceptions instead: a failure to write that line, and an exception outside the program's own
// family.
TEST(RunAddKvqs, WhatCannotBeReportedEscapes) {
  {
    SCOPED_TRACE("the error line cannot be written");
    FakeSystem platform;
    platform.process.arguments = {std::nullopt, {u"addkvqs", u"C:\\missing"}};
    // Index 1 is the error stream. The missing directory causes the first failure, and reporting
    // it then raises the EInOutError expected below.
    platform.streams.stream_kinds[1] = StreamKind::kMissing;
    Console console(platform.streams, platform.text, platform.errors);
    EXPECT_THROW(RunAddKvqs(platform.Roles(), console), EInOutError);
  }
  {
    SCOPED_TRACE("a failure outside the family");
    FakeSystem platform;
    platform.process.arguments = {std::nullopt, {u"addkvqs", u"C:\\data"}};
    platform.files.existing_directories = {u"C:\\data"};
    platform.files.files[u"C:\\data\\KVR.HST"] = "";
    platform.files.listings[u"C:\\data\\*"] = {{u"b.kvq", false}};
    // Throws in the middle of the run, once a file is closed, with a type that does not derive
    // from Exception.
    platform.files.after_close = [](const std::u16string&) { throw std::runtime_error("foreign"); };
    Console console(platform.streams, platform.text, platform.errors);
    EXPECT_THROW(RunAddKvqs(platform.Roles(), console), std::runtime_error);
    // The foreign exception must pass through without an error line being printed for it.
    EXPECT_EQ(platform.streams.Written(StdStream::kError), "");
  }
}

}  // namespace
}  // namespace addkvqs
