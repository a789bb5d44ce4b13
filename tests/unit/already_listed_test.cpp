#include "history/already_listed.h"
#include "history/history_file.h"

#include <gtest/gtest.h>

#include "app/run_report.h"
#include "common/errors.h"
#include "common/utf.h"
#include "history/listed/lowered_compare.h"
#include "tests/support/entry_spellings.h"
#include "tests/support/fake_system.h"
#include "tests/support/forwarding_text_services.h"
#include "tests/support/show.h"

namespace addkvqs {
namespace {

using testing::DirectoryPlaces;
using testing::EntrySpelling;
using testing::EntrySpellings;
using testing::FakeSystem;
using testing::Filled;
using testing::Show;
using testing::SpellingPlaces;
using testing::WithFile;
using Lines = std::vector<std::u16string>;

// Lone surrogates are replaced, so file bytes and expected output go through one and the same
// conversion.
std::string Utf8(std::u16string_view text) {
  return EncodeUtf8(text, LoneSurrogate::kReplace);
}

struct FilterCase {
  const char* what;
  // Whole lines without line ends; an empty list gives a file with nothing after the byte order
  // mark.
  Lines history;
  std::u16string directory;
  std::u16string name;
  bool listed;
};

// The filter runs while the target directory is current, as the merge
// procedure has it.
class AlreadyListedTest : public ::testing::Test {
 protected:
  AlreadyListedTest() {
    platform_.files.current_directory = u"C:\\data";
    // An entry path that the expansion refuses.
    platform_.files.expansion_results[u"\\\\bad"] = {false, u"", 123};
  }

  std::unique_ptr<History> Loaded(const Lines& lines) {
    std::string bytes;
    for (const std::u16string& line : lines) {
      bytes += Utf8(line) + "\r\n";
    }
    platform_.files.files[u"C:\\data\\KVR.HST"] = "\xEF\xBB\xBF" + bytes;
    auto history = std::make_unique<History>(platform_.files, platform_.text, platform_.errors);
    history->LoadFromFile(u"C:\\data\\KVR.HST");
    return history;
  }

  // Whether the filter says that the file is listed, with what it counts
  // and writes.
  void ExpectFilterSays(const FilterCase& c) {
    SCOPED_TRACE(c.what);
    platform_.streams.stream_writes.clear();
    counters_ = {};
    const auto history = Loaded(c.history);
    AlreadyListedFilter is_already_listed(run_, history->Loaded());
    EXPECT_EQ(is_already_listed(c.directory, {c.name, false}), c.listed);
    EXPECT_EQ(counters_.SkippedCount, c.listed ? 1 : 0);
    EXPECT_EQ(counters_.AddedCount, 0);
    EXPECT_EQ(platform_.streams.Written(StdStream::kOutput),
              c.listed ? "Skipping: " + Utf8(c.name) + "\r\n" : "");
  }

  FakeSystem platform_;
  Console console_{platform_.streams, platform_.text, platform_.errors};
  ConsoleMergeReporter reporter_{console_};
  RunCounters counters_;
  RunContext run_{platform_.files, platform_.text, platform_.errors, reporter_, counters_};
};

// The spellings of an entry are in the shared table (the test after this
// one); these cases are about the directory, the history around the entry
// and entries that cannot be expanded.
TEST_F(AlreadyListedTest, AnEntryNamesTheFileWhenItsExpandedPathEqualsTheCandidateInAnyCase) {
  // In the third case the refused entry comes first, so the search has to go on past it to reach
  // the match. The slash case shows that the candidate is not normalised: C:/data with a.kvq does
  // not equal C:\data\a.kvq.
  const FilterCase cases[] = {
      {"a directory with its trailing separator",
       {u"zf=@C:\\data\\a.kvq"},
       u"C:\\data\\",
       u"a.kvq",
       true},
      {"among other lines",
       {u"[settings]", u"zf=@C:\\data\\b.kvq", u"last=3", u"zf=@C:\\data\\a.kvq"},
       u"C:\\data",
       u"a.kvq",
       true},
      {"an entry that cannot be expanded names nothing",
       {u"zf=@\\\\bad", u"zf=@C:\\data\\a.kvq"},
       u"C:\\data",
       u"a.kvq",
       true},
      // What does not name the file.
      {"no history", {}, u"C:\\data", u"a.kvq", false},
      {"no history entry", {u"[settings]", u"zf=@", u"last=3"}, u"C:\\data", u"a.kvq", false},
      {"another directory", {u"zf=@C:\\other\\a.kvq"}, u"C:\\data", u"a.kvq", false},
      {"the candidate keeps its slashes", {u"zf=@C:\\data\\a.kvq"}, u"C:/data", u"a.kvq", false},
      {"an entry that cannot be expanded", {u"zf=@\\\\bad"}, u"C:\\data", u"a.kvq", false},
  };
  for (const FilterCase& c : cases) ExpectFilterSays(c);
}

TEST_F(AlreadyListedTest, EverySpellingOfTheSharedTableNamesTheFileOrNot) {
  const SpellingPlaces places = DirectoryPlaces(u"C:\\data", kWindowsPathStyle);
  for (const EntrySpelling& spelling : EntrySpellings()) {
    // A spelling without a file of its own is tried with a.kvq. The same name fills the entry and
    // serves as the candidate.
    const std::u16string name = spelling.file.value_or(u"a.kvq");
    const std::u16string line = Filled(spelling.entry, WithFile(places, name, u"A.KVQ"));
    // The string behind c_str() is a temporary that lives until this statement ends, which covers
    // the call; a FilterCase kept for longer would hold a dangling pointer.
    ExpectFilterSays({Utf8(spelling.what).c_str(), {line}, u"C:\\data", name, spelling.listed});
  }
}

// Text services that lower I to a dotless i, as a Turkish system's do: the
// filter must answer as its own lower-casing says, not as plain ASCII would.
class TurkishLowering : public testing::ForwardingTextServices {
 public:
  using ForwardingTextServices::ForwardingTextServices;
  void LowerCase(std::u16string& text) override {
    for (char16_t& c : text) {
      if (c == u'I') c = u'\x0131';
    }
    ForwardingTextServices::LowerCase(text);
  }
};

TEST_F(AlreadyListedTest, TheAnswersFollowThePlatformsOwnLowerCasing) {
  struct Case {
    std::u16string entry;
    std::u16string name;
    bool listed_plainly;
    bool listed_in_turkish;
  };
  const Case cases[] = {
      {u"zf=@C:\\data\\FILE.kvq", u"file.kvq", true, false},
      {u"zf=@C:\\data\\file.kvq", u"FILE.kvq", true, false},
      {u"zf=@C:\\data\\FILE.kvq", u"FILE.kvq", true, true},
      {u"zf=@C:\\DATA\\A.KVQ", u"a.kvq", true, true},
      {u"zf=@C:\\data\\.\\a.kvq", u"A.kvq", true, true},
      {u"zf=@a.kvq", u"A.KVQ", true, true},
      {u"zf=@C:\\data\\\u00C9t\u00E9.kvq", u"\u00E9T\u00C9.kvq", true, true},
      {u"zf=@C:\\data\\b.kvq", u"a.kvq", false, false},
  };
  TurkishLowering turkish(platform_.text);
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.entry) + " for " + Show(c.name));
    const auto history = Loaded({c.entry});
    const auto listed_on = [&](TextServices& text) {
      RunCounters counters;
      RunContext run{platform_.files, text, platform_.errors, reporter_, counters};
      AlreadyListedFilter is_already_listed(run, history->Loaded());
      return is_already_listed(u"C:\\data", {c.name, false});
    };
    EXPECT_EQ(listed_on(platform_.text), c.listed_plainly);
    EXPECT_EQ(listed_on(turkish), c.listed_in_turkish);
  }
}

// Lower-cases a letter outside the Basic Multilingual Plane, Deseret's
// capital long I (U+10400, D801 DC00), as the pair of units it is, as some
// systems do.
class PairLowering : public testing::ForwardingTextServices {
 public:
  using ForwardingTextServices::ForwardingTextServices;
  void LowerCase(std::u16string& text) override {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
      if (text[i] == 0xD801 && text[i + 1] == 0xDC00) text[i + 1] = 0xDC28;
    }
    ForwardingTextServices::LowerCase(text);
  }
};

// The comparison itself, which the filter reaches only for an entry whose
// hash matches the candidate's: it lower-cases just the stretch of units
// that differ.
TEST(LowersTo, ThePathLowerCasedMustHoldEveryUnitOfTheLoweredText) {
  struct Case {
    std::u16string path;
    std::u16string lowered;
    bool equal;
  };
  const Case cases[] = {
      {u"c:\\data\\a.kvq", u"c:\\data\\a.kvq", true},
      {u"C:\\DATA\\A.KVQ", u"c:\\data\\a.kvq", true},
      {u"C:\\data\\\u00C9t\u00C9.kvq", u"c:\\data\\\u00E9t\u00E9.kvq", true},
      {u"\u0391\u0392.kvq", u"\u03B1\u03B2.kvq", true},
      {u"", u"", true},
      // A unit that lower-casing leaves as it is, or makes another unit.
      {u"C:\\data\\b.kvq", u"c:\\data\\a.kvq", false},
      {u"C:\\data\\B.kvq", u"c:\\data\\a.kvq", false},
      {u"C:\\DATA\\A.KVQ", u"c:\\data\\a.kvx", false},
      // Only the path is lower-cased.
      {u"a.KVQ", u"A.kvq", false},
      {u"C:\\data\\a.kvq", u"c:\\data\\a.kvqx", false},
  };
  FakeSystem platform;
  std::u16string room = u"left from a call before";
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.path) + " against " + Show(c.lowered));
    EXPECT_EQ(LowersTo(platform.text, c.path, c.lowered, room), c.equal);
  }
}

TEST(LowersTo, APairThatDiffersInItsSecondHalfIsLowerCasedWhole) {
  FakeSystem fake;
  PairLowering text(fake.text);
  std::u16string room;
  // Only the second halves differ; the stretch reaches back to the first.
  EXPECT_TRUE(LowersTo(text, u"a\\\xD801\xDC00.kvq", u"a\\\xD801\xDC28.kvq", room));
  EXPECT_TRUE(LowersTo(text, u"\xD801\xDC00", u"\xD801\xDC28", room));
  // A lone second half is no pair.
  EXPECT_FALSE(LowersTo(text, u"a\xDC00.kvq", u"a\xDC28.kvq", room));
  EXPECT_FALSE(LowersTo(fake.text, u"a\\\xD801\xDC00.kvq", u"a\\\xD801\xDC28.kvq", room));
}

TEST_F(AlreadyListedTest, AFileNamedTwiceIsSkippedOnceAndEachCallStandsAlone) {
  const auto history = Loaded({u"zf=@C:\\data\\a.kvq", u"zf=@a.kvq", u"zf=@C:\\data\\b.kvq"});
  AlreadyListedFilter is_already_listed(run_, history->Loaded());
  EXPECT_TRUE(is_already_listed(u"C:\\data", {u"a.kvq", false}));
  EXPECT_FALSE(is_already_listed(u"C:\\data", {u"c.kvq", false}));
  EXPECT_TRUE(is_already_listed(u"C:\\data", {u"B.KVQ", false}));
  EXPECT_EQ(counters_.SkippedCount, 2);
  EXPECT_EQ(platform_.streams.Written(StdStream::kOutput),
            "Skipping: a.kvq\r\nSkipping: B.KVQ\r\n");
}

TEST_F(AlreadyListedTest, ANameWithAnInvalidPathCharacterRaisesAndCountsNothing) {
  const auto history = Loaded({u"zf=@C:\\data\\a.kvq"});
  AlreadyListedFilter is_already_listed(run_, history->Loaded());
  for (const std::u16string& name :
       std::vector<std::u16string>{u"a\x01.kvq", u"a|.kvq", u"a\".kvq"}) {
    SCOPED_TRACE(Show(name));
    try {
      is_already_listed(u"C:\\data", {name, false});
      ADD_FAILURE() << "no error";
    } catch (const EArgumentException& error) {
      EXPECT_EQ(error.Message(), u"Invalid characters in path");
    }
  }
  EXPECT_EQ(counters_.SkippedCount, 0);
  EXPECT_EQ(platform_.streams.Written(StdStream::kOutput), "");
}

TEST_F(AlreadyListedTest, ASkippingLineThatCannotBeWrittenRaisesAfterCounting) {
  const auto history = Loaded({u"zf=@C:\\data\\a.kvq"});
  platform_.streams.stream_kinds[0] = StreamKind::kMissing;
  AlreadyListedFilter is_already_listed(run_, history->Loaded());
  try {
    is_already_listed(u"C:\\data", {u"a.kvq", false});
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.Message(), u"I/O error 105");
  }
  EXPECT_EQ(counters_.SkippedCount, 1);
}

}  // namespace
}  // namespace addkvqs
