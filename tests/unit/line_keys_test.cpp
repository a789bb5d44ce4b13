#include "history/listed/line_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/run_report.h"
#include "common/utf.h"
#include "history/already_listed.h"
#include "history/history_file.h"
#include "history/listed/path_index.h"
#include "tests/support/entry_spellings.h"
#include "tests/support/fake_system.h"

namespace addkvqs {
namespace {

using testing::DirectoryPlaces;
using testing::EntrySpelling;
using testing::EntrySpellings;
using testing::FakeSystem;
using testing::Filled;
using testing::SpellingPlaces;
using testing::WithFile;
using Lines = std::vector<std::u16string>;

constexpr std::u16string_view kTarget = u"C:\\data";

std::u16string Number(std::size_t k) {
  const std::string digits = std::to_string(k);
  return std::u16string(digits.begin(), digits.end());
}

// The two forms of one file differ in case alone: for k = 12 they are f12.kvq and F12.KVQ.
std::u16string FileName(std::size_t k, bool upper) {
  std::u16string name(upper ? u"F" : u"f");
  name += Number(k);
  name += upper ? u".KVQ" : u".kvq";
  return name;
}

// The spellings of the shared table that are about any file, each for
// files in turn, among lines that are no entries: `count` lines, then the
// files the entries are about and whether each names its file.
struct SpelledHistory {
  Lines lines;
  // files[k] and listed[k] belong to the same entry and grow together.
  std::vector<std::u16string> files;
  std::vector<bool> listed;
};

// Every third entry is followed by a filler line, so three entries make four lines. A count of
// 5000 gives exactly 5000 lines for 3750 files. A count reached in the middle of an entry and its
// filler is passed by one: asking for 5 gives 6.
SpelledHistory SpelledFor(std::size_t count) {
  std::vector<const EntrySpelling*> spellings;
  for (const EntrySpelling& spelling : EntrySpellings()) {
    // Spellings tied to a file of their own are left out, as the names here are generated. The
    // pointers are used after this loop, so the table has to outlive it.
    if (!spelling.file) spellings.push_back(&spelling);
  }
  const SpellingPlaces places = DirectoryPlaces(kTarget, kWindowsPathStyle);
  SpelledHistory spelled;
  for (std::size_t k = 0; spelled.lines.size() < count; ++k) {
    // Spellings are used in rotation while the file number goes on rising, so no two entries are
    // built for the same file name.
    const EntrySpelling& spelling = *spellings[k % spellings.size()];
    const std::u16string name = FileName(k, false);
    spelled.lines.push_back(Filled(spelling.entry, WithFile(places, name, FileName(k, true))));
    spelled.files.push_back(name);
    spelled.listed.push_back(spelling.listed);
    if (k % 3 == 0) {
      std::u16string filler(u"last=");
      filler += Number(k);
      spelled.lines.push_back(filler);
    }
  }
  return spelled;
}

class LineKeysTest : public ::testing::Test {
 protected:
  LineKeysTest() {
    platform_.files.current_directory = std::u16string(kTarget);
    platform_.files.expansion_results[u"\\\\bad"] = {false, u"", 123};
  }

  std::unique_ptr<History> Loaded(const Lines& lines) {
    std::string bytes = "\xEF\xBB\xBF";
    for (const std::u16string& line : lines)
      bytes += EncodeUtf8(line, LoneSurrogate::kReplace) + "\r\n";
    platform_.files.files[u"C:\\data\\KVR.HST"] = bytes;
    auto history = std::make_unique<History>(platform_.files, platform_.text, platform_.errors);
    history->LoadFromFile(u"C:\\data\\KVR.HST");
    return history;
  }

  FakeSystem platform_;
};

TEST_F(LineKeysTest, EachLineGetsTheKeyOfItsExpandedLowerCasedPath) {
  struct KeyCase {
    const char* what;
    std::u16string line;
    LineKeyKind kind;
    std::u16string listed_path;  // what the hash is of
  };
  const KeyCase cases[] = {
      {"no entry", u"[settings]", LineKeyKind::kNoEntry, u""},
      {"a prefix alone", u"zf=@", LineKeyKind::kNoEntry, u""},
      {"a path the expansion refuses", u"zf=@\\\\bad", LineKeyKind::kNoEntry, u""},
      {"ASCII in full form", u"zf=@C:\\data\\a.kvq", LineKeyKind::kOwnPath, u"c:\\data\\a.kvq"},
      {"in capitals", u"zf=@C:\\DATA\\A.KVQ", LineKeyKind::kOwnPath, u"c:\\data\\a.kvq"},
      {"beyond ASCII", u"zf=@C:\\data\\\u00C4.kvq", LineKeyKind::kOwnPath, u"c:\\data\\\u00E4.kvq"},
      {"relative", u"zf=@A.kvq", LineKeyKind::kExpanded, u"c:\\data\\a.kvq"},
      {"with parents", u"zf=@C:\\x\\..\\data\\b.kvq", LineKeyKind::kExpanded, u"c:\\data\\b.kvq"},
      {"relative, and longer than a block of expanded paths",
       u"zf=@" + std::u16string(PathBlocks::kBlockUnits, u'D') + u"\\c.kvq", LineKeyKind::kExpanded,
       u"c:\\data\\" + std::u16string(PathBlocks::kBlockUnits, u'd') + u"\\c.kvq"},
      {"relative, after it", u"zf=@e.kvq", LineKeyKind::kExpanded, u"c:\\data\\e.kvq"},
  };
  Lines lines;
  for (const KeyCase& c : cases) lines.push_back(c.line);
  const auto history = Loaded(lines);
  const LineKeys keys = WorkOutLineKeys(history->Loaded(), platform_.files, platform_.text);
  std::vector<std::u16string> expanded;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const KeyCase& c = cases[i];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(keys.kinds[i], c.kind);
    if (c.kind != LineKeyKind::kNoEntry) {
      EXPECT_EQ(keys.hashes[i], PathIndex::Hash(c.listed_path));
    }
    if (c.kind == LineKeyKind::kExpanded) expanded.push_back(c.listed_path);
  }
  std::vector<std::u16string> got;
  for (std::size_t k = 0; k < keys.expanded.Count(); ++k) got.emplace_back(keys.expanded.Path(k));
  EXPECT_EQ(got, expanded);
}

// A large history: every spelling names its file or not as the table says.
TEST_F(LineKeysTest, ALargeHistoryAnswersAsTheTableSays) {
  const SpelledHistory spelled = SpelledFor(140000);
  const auto history = Loaded(spelled.lines);
  Console console(platform_.streams, platform_.text, platform_.errors);
  ConsoleMergeReporter reporter(console);
  RunCounters counters;
  RunContext run{platform_.files, platform_.text, platform_.errors, reporter, counters};
  AlreadyListedFilter is_already_listed(run, history->Loaded());
  std::size_t wrong = 0;
  std::size_t listed = 0;
  for (std::size_t k = 0; k < spelled.files.size(); ++k) {
    const bool answer = is_already_listed(kTarget, {spelled.files[k], false});
    if (answer != spelled.listed[k] && ++wrong <= 5) {
      ADD_FAILURE() << EncodeUtf8(spelled.lines[k], LoneSurrogate::kReplace);
    }
    listed += spelled.listed[k] ? 1 : 0;
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(counters.SkippedCount, listed);
}

}  // namespace
}  // namespace addkvqs
