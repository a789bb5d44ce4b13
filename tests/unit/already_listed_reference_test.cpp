// The already-listed filter expands and lower-cases every history entry once
// per run and looks each candidate up in a set. That is only right because
// neither the history nor the current directory changes during the scan: it
// must answer exactly like the plain procedure that, for every kvq file,
// walks all history lines and expands and compares each entry anew. These
// tests keep that plain procedure as a reference and run both over generated
// directories and histories, on the system's own platform with real
// directories and on the in-memory platform in Windows style, comparing the
// files kept, the exact "Skipping: " bytes, the count and any error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/console.h"
#include "app/run_report.h"
#include "common/path_rules.h"
#include "common/text.h"
#include "common/utf.h"
#include "history/already_listed.h"
#include "history/history_file.h"
#include "history/merge.h"
#include "history/run_context.h"
#include "history/scan.h"
#include "history/text/lines.h"
#include "history/text/text_encoding.h"
#include "platform/platform.h"
#include "platform/system_platform.h"
#include "tests/support/entry_spellings.h"
#include "tests/support/fake_system.h"
#include "tests/support/forwarding_std_streams.h"
#include "tests/support/raised.h"

namespace addkvqs {
namespace {

std::string Utf8(std::u16string_view text) {
  return EncodeUtf8(text, LoneSurrogate::kReplace);
}

// ---------------------------------------------------------------------------
// The reference: for every call, form the candidate path, then go through all
// lines, expand every entry path against the current directory, lower-case
// both and compare; the first equal one wins.
class PerCallFilter {
 public:
  PerCallFilter(RunContext& run, const LoadedLines& loaded) : run_(run), loaded_(loaded) {}

  bool operator()(std::u16string_view directory, const DirectoryEntry& entry,
                  std::size_t /*slot*/ = 0) {
    const std::u16string candidate =
        JoinPath(run_.files.Style(), directory, entry.name, JoinCheck::kValidating);
    std::u16string scratch;
    for (std::size_t i = 0; i < loaded_.Count(); ++i) {
      const std::u16string line(loaded_.Line(i, scratch));
      // Longer than four code units, "zf" with letter case, "@" fourth.
      if (line.size() <= 4 || line[0] != u'z' || line[1] != u'f' || line[3] != u'@') continue;
      std::u16string expanded;
      Succeeds(
          [&] { expanded = ExpandFullPath(run_.files, std::u16string_view(line).substr(4)).path; });
      std::u16string lowered_candidate = candidate;
      run_.text.LowerCase(lowered_candidate);
      run_.text.LowerCase(expanded);
      if (lowered_candidate == expanded) {
        ++run_.counters.SkippedCount;
        run_.reporter.FileSkipped(entry.name);
        return true;
      }
    }
    return false;
  }

 private:
  RunContext& run_;
  const LoadedLines& loaded_;
};

// ---------------------------------------------------------------------------
// What one scan did, for one filter.
struct ScanOutcome {
  std::vector<std::u16string> kept;
  std::string output;  // the bytes on standard output
  std::int32_t skipped = 0;
  std::u16string error;  // class name and message, when the scan raised
  bool operator==(const ScanOutcome&) const = default;
};

std::vector<std::string> OutputLines(const std::string& output) {
  std::vector<std::string> lines;
  for (std::size_t begin = 0; begin < output.size();) {
    std::size_t end = output.find("\r\n", begin);
    if (end == std::string::npos) end = output.size();
    lines.push_back(output.substr(begin, end - begin));
    begin = end + 2;
  }
  return lines;
}

template <typename Item, typename Show>
std::string FirstDifference(const char* what, const std::vector<Item>& indexed,
                            const std::vector<Item>& reference, Show show) {
  std::size_t i = 0;
  while (i < indexed.size() && i < reference.size() && indexed[i] == reference[i]) ++i;
  if (i == indexed.size() && i == reference.size()) return {};
  std::ostringstream text;
  const auto put = [&](const std::vector<Item>& items) {
    if (i < items.size()) {
      text << '[' << show(items[i]) << ']';
    } else {
      text << "(none)";
    }
  };
  text << what << " differ first at " << i + 1 << ": indexed ";
  put(indexed);
  text << ", per call ";
  put(reference);
  text << " (" << indexed.size() << " against " << reference.size() << ")\n";
  return text.str();
}

// Where the indexed filter's outcome departs from the reference's, or empty.
std::string Difference(const ScanOutcome& indexed, const ScanOutcome& reference) {
  std::string difference = FirstDifference(
      "kept files", indexed.kept, reference.kept,
      [](const std::u16string& path) { return Utf8(path.substr(path.find_last_of(u"/\\") + 1)); });
  difference +=
      FirstDifference("output lines", OutputLines(indexed.output), OutputLines(reference.output),
                      [](const std::string& line) { return line; });
  std::ostringstream text;
  if (indexed.skipped != reference.skipped) {
    text << "counts " << indexed.skipped << " against " << reference.skipped << "\n";
  }
  if (indexed.error != reference.error) {
    text << "errors [" << Utf8(indexed.error) << "] against [" << Utf8(reference.error) << "]\n";
  }
  return difference + text.str();
}

// Runs the scan over `directory` the way the merge does, with the target
// directory current.
template <typename Filter>
ScanOutcome RunScan(const Platform& system, const History& history, std::u16string_view directory) {
  testing::ForwardingStdStreams streams(system.streams, testing::StreamUse::kKept);
  const Platform platform = testing::WithStreams(system, streams);
  Console console(platform.streams, platform.text, platform.errors);
  ConsoleMergeReporter reporter(console);
  RunCounters counters;
  RunContext run{platform.files, platform.text, platform.errors, reporter, counters};
  ScanOutcome outcome;
  const std::u16string saved = platform.files.CurrentDirectory();
  platform.files.ChangeDirectory(directory);
  try {
    Filter filter(run, history.Loaded());
    const auto keep = [&](std::u16string_view path) { outcome.kept.emplace_back(path); };
    // The filter that can look ahead is told of the entries ahead, as in
    // the merge.
    EntryLookAhead look_ahead;
    if constexpr (requires { filter.LookAhead(directory, DirectoryEntry{}, 0); }) {
      look_ahead = [&](std::u16string_view at, const DirectoryEntry& entry, std::size_t slot) {
        filter.LookAhead(at, entry, slot);
      };
    }
    ScanMatchingFiles(platform.files, platform.errors, directory, u"*.kvq", std::ref(filter), keep,
                      look_ahead);
  } catch (const Exception& error) {
    outcome.error = testing::ErrorLineOf(error);
  }
  console.FlushAtExit();
  platform.files.ChangeDirectory(saved);
  outcome.output = streams.Kept(StdStream::kOutput);
  outcome.skipped = counters.SkippedCount;
  return outcome;
}

// Both filters over the same history and directory; they must agree in
// everything. Answers the reference's outcome.
ScanOutcome ExpectFiltersAgree(const Platform& platform, const History& history,
                               std::u16string_view directory) {
  const ScanOutcome reference = RunScan<PerCallFilter>(platform, history, directory);
  const ScanOutcome indexed = RunScan<AlreadyListedFilter>(platform, history, directory);
  EXPECT_EQ(Difference(indexed, reference), "") << "target directory " << Utf8(directory);
  // Also byte for byte, line ends included.
  EXPECT_TRUE(indexed == reference);
  return reference;
}

// ---------------------------------------------------------------------------
// How the generated histories name files.

// The target directory as entries may spell it.
struct Where {
  std::u16string base;  // expanded, without a trailing separator
  char16_t separator;
  bool windows_form;
};

struct Name {
  std::u16string name;
  std::u16string upper;  // the same name with every letter capital
};

// File names in several scripts, each with its capital form. The tests put a
// number in front to keep the files apart.
const std::vector<Name>& Names() {
  static const std::vector<Name> names = {
      {u"a.kvq", u"A.KVQ"},           {u"B.KVQ", u"B.KVQ"},
      {u"c.Kvq", u"C.KVQ"},           {u"with space.kvq", u"WITH SPACE.KVQ"},
      {u"x.y.kvq", u"X.Y.KVQ"},       {u"Ärger.kvq", u"ÄRGER.KVQ"},
      {u"café.kvq", u"CAFÉ.KVQ"},     {u"ωμέγα.kvq", u"ΩΜΈΓΑ.KVQ"},
      {u"日本語.kvq", u"日本語.KVQ"}, {u"😀.kvq", u"😀.KVQ"},
  };
  return names;
}

std::u16string InFolder(const Where& where, std::u16string_view name) {
  return where.base + where.separator + std::u16string(name);
}

// What the placeholders of the shared table of entry spellings stand for in
// the target directory, for one file.
testing::SpellingPlaces PlacesFor(const Where& where, std::u16string_view name,
                                  std::u16string_view upper) {
  return testing::WithFile(
      testing::DirectoryPlaces(where.base, PathStyle{where.separator, where.windows_form}), name,
      upper);
}

using LinesFor = std::function<std::vector<std::u16string>(const Where&, const Name&)>;

struct EntryForm {
  std::string what;
  bool listed;        // whether the lines name the file
  bool windows_only;  // needs drive letters or `\` as a separator
  LinesFor lines;
};

// The spellings of the shared table that fit any file name, and a file
// named by two entries.
const std::vector<EntryForm>& Forms() {
  static const std::vector<EntryForm> forms = [] {
    std::vector<EntryForm> forms;
    for (const testing::EntrySpelling& spelling : testing::EntrySpellings()) {
      if (spelling.file) continue;
      forms.push_back({Utf8(spelling.what), spelling.listed, spelling.windows,
                       [entry = spelling.entry](const Where& w, const Name& n) {
                         return std::vector<std::u16string>{
                             testing::Filled(entry, PlacesFor(w, n.name, n.upper))};
                       }});
    }
    forms.push_back(
        {"named twice", true, false, [](const Where& w, const Name& n) {
           return std::vector<std::u16string>{u"zf=@" + InFolder(w, n.name), u"zf=@" + n.name};
         }});
    return forms;
  }();
  return forms;
}

// Lines that name no file of the directory.
std::vector<std::u16string> LooseLines(const Where& w) {
  return {u"[Recent]",
          u"",
          u"zf=@",
          u"zf=@ ",
          u"zf=@.",
          u"zf=@..",
          u"\tzf=@a.kvq",
          u"zf=@" + w.base,
          u"zf=@" + InFolder(w, u"gone.kvq"),
          u"last=3"};
}

// A generated target directory: its kvq files, the history lines and which
// files the history lists.
struct Generated {
  std::vector<std::u16string> files;
  std::vector<std::u16string> lines;
  std::set<std::u16string> listed;
  std::map<std::u16string, std::string> form_of;  // how the history names each file
};

// Every form for every name, each on a file of its own, plus the spellings
// and loose lines, in a mixed order. `keep` says whether a line can be
// written in the history file's encoding; a file whose lines cannot is left
// out.
Generated GenerateForms(const Where& where, const std::function<bool(std::u16string_view)>& keep) {
  Generated generated;
  std::vector<std::u16string> lines;
  const auto add = [&](const std::u16string& file, const std::vector<std::u16string>& named_by,
                       bool listed, const std::string& form) {
    if (!keep(file) || !std::all_of(named_by.begin(), named_by.end(), keep)) return;
    generated.files.push_back(file);
    generated.form_of[file] = form;
    if (listed) generated.listed.insert(file);
    lines.insert(lines.end(), named_by.begin(), named_by.end());
  };
  int number = 0;
  for (const EntryForm& form : Forms()) {
    if (form.windows_only && !where.windows_form) continue;
    for (const Name& name : Names()) {
      const std::u16string prefix = DecimalText(++number) + u"-";
      const Name numbered{prefix + name.name, prefix + name.upper};
      add(numbered.name, form.lines(where, numbered), form.listed, form.what);
    }
  }
  // The spellings of the shared table that are about one file name.
  for (const testing::EntrySpelling& spelling : testing::EntrySpellings()) {
    if (!spelling.file || (spelling.windows && !where.windows_form)) continue;
    add(*spelling.file, {testing::Filled(spelling.entry, PlacesFor(where, *spelling.file, u""))},
        spelling.listed, Utf8(spelling.what));
  }
  for (const std::u16string& line : LooseLines(where)) {
    if (keep(line)) lines.push_back(line);
  }
  std::mt19937 shuffle(7);
  std::shuffle(lines.begin(), lines.end(), shuffle);
  generated.lines = std::move(lines);
  return generated;
}

// Random names from letters whose lower-casing is not plain ASCII, and
// random history lines from the forms, for names of files and of files that
// do not exist, among lines that are no entries.
Generated GenerateRandom(const Where& where, unsigned seed,
                         const std::function<bool(std::u16string_view)>& keep) {
  static const std::vector<std::u16string> letters = {
      u"a", u"A", u"b", u"B", u"z", u"é", u"É", u"ß", u"ς", u"Σ", u"σ", u"İ", u"i",
      u"ı", u"I", u"𐐀", u"𐐨", u" ", u".", u"-", u"Ω", u"ω", u"ÿ", u"Ÿ", u"0"};
  std::mt19937 random(seed);
  const auto pick = [&](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  const auto random_name = [&] {
    std::u16string name;
    for (std::size_t length = 1 + pick(5); length > 0; --length) {
      name += letters[pick(letters.size())];
    }
    return name + (pick(3) == 0 ? u".KVQ" : u".kvq");
  };
  Generated generated;
  std::set<std::u16string> unique;
  while (generated.files.size() < 40) {
    std::u16string name = random_name();
    if (keep(name) && unique.insert(name).second) generated.files.push_back(name);
  }
  std::vector<Name> named;
  for (const std::u16string& file : generated.files) named.push_back({file, file});
  for (int i = 0; i < 20; ++i) {
    std::u16string name = random_name();
    if (!unique.contains(name)) named.push_back({name, name});
  }
  const std::vector<std::u16string> loose = LooseLines(where);
  for (int i = 0; i < 150; ++i) {
    std::vector<std::u16string> lines;
    if (pick(5) == 0) {
      lines = {loose[pick(loose.size())]};
    } else {
      const EntryForm& form = Forms()[pick(Forms().size())];
      if (form.windows_only && !where.windows_form) continue;
      lines = form.lines(where, named[pick(named.size())]);
    }
    for (std::u16string& line : lines) {
      if (keep(line)) generated.lines.push_back(std::move(line));
    }
  }
  return generated;
}

// The generated kvq files that the scan left out.
std::set<std::u16string> SkippedFiles(const Generated& generated, const ScanOutcome& outcome,
                                      const PathStyle& style) {
  std::set<std::u16string> skipped(generated.files.begin(), generated.files.end());
  for (const std::u16string& path : outcome.kept) {
    skipped.erase(std::u16string(FileNamePart(style, path)));
  }
  return skipped;
}

// The names in `a` that are not in `b`, each with the form of its entry.
std::string Missing(const std::set<std::u16string>& a, const std::set<std::u16string>& b,
                    const Generated& generated) {
  std::string text;
  for (const std::u16string& name : a) {
    if (b.contains(name)) continue;
    const auto form = generated.form_of.find(name);
    text += " [" + Utf8(name) + ": " + (form == generated.form_of.end() ? "?" : form->second) + "]";
  }
  return text;
}

// ---------------------------------------------------------------------------
// The system's own platform, with real directories.

std::string Encoded(const TextCodec& codec, TextEncoding encoding,
                    const std::vector<std::u16string>& lines) {
  return std::string(codec.ByteOrderMark(encoding)) + codec.Encode(encoding, JoinLines(lines));
}

class RealDirectory : public ::testing::TestWithParam<TextEncoding> {
 protected:
  void SetUp() override {
    // Named after the test, since the tests may run side by side.
    static int counter = 0;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::ostringstream name;
    name << "addkvqs-reference-"
         << std::hash<std::string>()(std::string(test->test_suite_name()) + test->name()) % 1000000
         << "-" << ++counter;
    root_ = std::filesystem::temp_directory_path() / name.str();
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    const FullPath full = ExpandFullPath(platform_.files, root_.u16string());
    const PathStyle& style = platform_.files.Style();
    where_ = {full.path, style.separator, style.windows_form};
    codec_ = std::make_unique<TextCodec>(platform_.text);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // Whether a line survives the history file's encoding unchanged.
  bool Keeps(std::u16string_view line) const {
    if (HasUnpairedSurrogate(line)) return false;
    const std::string bytes = codec_->Encode(GetParam(), line);
    return codec_->Decode(GetParam(), bytes).value_or(u"") == line;
  }
  std::function<bool(std::u16string_view)> Keeper() const {
    return [this](std::u16string_view line) { return Keeps(line); };
  }

  void WriteDirectory(const Generated& generated) {
    for (const std::u16string& file : generated.files) {
      std::ofstream(root_ / std::filesystem::path(file)) << "kvq";
    }
    // Files the scan must not hand to the filter.
    std::filesystem::create_directory(root_ / "d.kvq");
    std::ofstream(root_ / "notes.txt") << "txt";
    std::ofstream(root_ / "a.kvq.bak") << "bak";
    WriteHistory(generated.lines);
  }
  void WriteHistory(const std::vector<std::u16string>& lines) {
    std::ofstream(root_ / "KVR.HST", std::ios::binary) << Encoded(*codec_, GetParam(), lines);
  }
  std::u16string HistoryPath() const { return where_.base + where_.separator + u"KVR.HST"; }

  // Loads the history as the merge does and runs both filters over it, with
  // the target directory as it is and with a trailing separator.
  ScanOutcome CompareFilters(const Generated& generated) {
    WriteDirectory(generated);
    History history(platform_.files, platform_.text, platform_.errors);
    history.LoadFromFile(HistoryPath());
    EXPECT_EQ(history.Lines(), generated.lines) << "the history did not load as written";
    const ScanOutcome reference = ExpectFiltersAgree(platform_, history, where_.base);
    ExpectFiltersAgree(platform_, history, where_.base + where_.separator);
    return reference;
  }

  // A whole merge with the product filter inside: the console and the saved
  // file must be what the reference's answers make of them.
  void ExpectMergeFollows(const Generated& generated, const ScanOutcome& reference) {
    testing::ForwardingStdStreams streams(platform_.streams, testing::StreamUse::kKept);
    const Platform platform = testing::WithStreams(platform_, streams);
    Console console(platform.streams, platform.text, platform.errors);
    ConsoleMergeReporter reporter(console);
    RunCounters counters;
    RunContext run{platform.files, platform.text, platform.errors, reporter, counters};
    AddKVQsToKVRHST(run, where_.base);
    console.FlushAtExit();

    std::string expected_output = reference.output;
    std::vector<std::u16string> expected_lines = generated.lines;
    const auto output_converter =
        platform.text.OpenCodePage(platform.streams.DescribeStream(StdStream::kOutput).code_page);
    ASSERT_NE(output_converter, nullptr);
    for (const std::u16string& path : reference.kept) {
      expected_output += output_converter->Encode(
          u"Adding:   " + std::u16string(FileNamePart(platform.files.Style(), path)) + u"\r\n");
      expected_lines.push_back(u"zf=@" + path);
    }
    EXPECT_EQ(streams.Kept(StdStream::kOutput), expected_output);
    EXPECT_EQ(counters.SkippedCount, reference.skipped);
    std::ifstream saved(root_ / "KVR.HST", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_EQ(bytes, Encoded(*codec_, GetParam(), expected_lines));
  }

  SystemPlatform system_{0, nullptr};
  Platform platform_ = system_.Roles();
  std::filesystem::path root_;
  Where where_;
  std::unique_ptr<TextCodec> codec_;
};

TEST_P(RealDirectory, EveryFormOfEntryGetsTheSameAnswerFromBothFilters) {
  const Generated generated = GenerateForms(where_, Keeper());
  const ScanOutcome reference = CompareFilters(generated);
  EXPECT_EQ(reference.error, u"");
  const std::set<std::u16string> skipped =
      SkippedFiles(generated, reference, platform_.files.Style());
  EXPECT_EQ(skipped, generated.listed)
      << "skipped but not listed:" << Missing(skipped, generated.listed, generated)
      << "\nlisted but not skipped:" << Missing(generated.listed, skipped, generated);
  EXPECT_EQ(reference.skipped, static_cast<std::int32_t>(generated.listed.size()));
  ExpectMergeFollows(generated, reference);
}

TEST_P(RealDirectory, RandomNamesAndHistoriesGetTheSameAnswersFromBothFilters) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TearDown();
    SetUp();
    const Generated generated = GenerateRandom(where_, seed, Keeper());
    const ScanOutcome reference = CompareFilters(generated);
    // Neither everything nor nothing listed, or the comparison proves little.
    EXPECT_GT(reference.skipped, 0);
    EXPECT_FALSE(reference.kept.empty());
  }
}

TEST_P(RealDirectory, AnEmptyHistoryOrOneWithoutEntriesListsNothing) {
  for (const std::vector<std::u16string>& lines :
       {std::vector<std::u16string>{}, LooseLines(where_)}) {
    Generated generated = GenerateForms(where_, Keeper());
    generated.lines.clear();
    for (const std::u16string& line : lines) {
      if (Keeps(line)) generated.lines.push_back(line);
    }
    const ScanOutcome reference = CompareFilters(generated);
    EXPECT_EQ(reference.output, "");
    EXPECT_EQ(reference.kept.size(), generated.files.size());
  }
}

TEST_P(RealDirectory, AFileNameWithAnInvalidPathCharacterFailsInBothFilters) {
  if (platform_.files.Style().windows_form) GTEST_SKIP() << "such names cannot be made here";
  Generated generated = GenerateForms(where_, Keeper());
  generated.files.push_back(u"bad|name.kvq");
  const ScanOutcome reference = CompareFilters(generated);
  EXPECT_EQ(reference.error, u"EArgumentException: Invalid characters in path");
}

INSTANTIATE_TEST_SUITE_P(HistoryEncodings, RealDirectory,
                         ::testing::Values(TextEncoding::kUtf8, TextEncoding::kUtf16LE,
                                           TextEncoding::kAnsi),
                         [](const ::testing::TestParamInfo<TextEncoding>& info) {
                           switch (info.param) {
                             case TextEncoding::kUtf8:
                               return "Utf8";
                             case TextEncoding::kUtf16LE:
                               return "Utf16LE";
                             default:
                               return "Ansi";
                           }
                         });

// ---------------------------------------------------------------------------
// The in-memory platform in Windows style: drive letters, `\`, rooted and
// drive-relative entries. The listing order is fixed, so the exact bytes are
// known.

struct WindowsCase {
  const char* what;
  std::u16string target;
};

class WindowsStyle : public ::testing::TestWithParam<WindowsCase> {
 protected:
  static constexpr std::u16string_view kDirectory = u"C:\\Data\\Kvr";
  Where where_{std::u16string(kDirectory), u'\\', true};

  // The files in a fixed order that is not sorted, among entries the scan
  // passes over.
  static std::vector<DirectoryEntry> Listing(const Generated& generated) {
    std::vector<DirectoryEntry> entries = {{u".", true}, {u"..", true}, {u"d.kvq", true}};
    for (auto file = generated.files.rbegin(); file != generated.files.rend(); ++file) {
      entries.push_back({*file, false});
      if (entries.size() % 7 == 0) entries.push_back({u"notes.txt", false});
    }
    return entries;
  }

  // The target directory and its listing, with another directory current
  // before the scan, and a console that writes UTF-8; an entry holding a wildcard cannot be
  // expanded, so that a failed expansion is tried.
  static std::unique_ptr<testing::FakeSystem> WithListing(
      const std::vector<DirectoryEntry>& entries) {
    auto platform = std::make_unique<testing::FakeSystem>(kWindowsPathStyle);
    platform->files.current_directory = u"C:\\Users\\someone";
    platform->streams.redirected_code_page = kCodePageUtf8;
    platform->files.expander = [](std::u16string_view current,
                                  std::u16string_view path) -> std::optional<std::u16string> {
      if (path.find_first_of(u"*?") != std::u16string_view::npos) return std::nullopt;
      return testing::WindowsFullPath(current, path);
    };
    std::u16string target = GetParam().target;
    platform->files.listings[JoinPath(kWindowsPathStyle, target, u"*", JoinCheck::kPlain)] =
        entries;
    if (target.back() == u'\\') target.pop_back();
    platform->files.existing_directories = {platform->files.current_directory,
                                            std::u16string(kDirectory), target};
    return platform;
  }

  // The lines as a UTF-16LE history file loaded, which holds any unit.
  static std::unique_ptr<History> Loaded(testing::FakeSystem& platform,
                                         const std::vector<std::u16string>& lines) {
    std::string bytes = "\xFF\xFE";
    for (const std::u16string& line : lines) {
      for (const char16_t unit : line + u"\r\n") {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
      }
    }
    const std::u16string path = std::u16string(kDirectory) + u"\\KVR.HST";
    platform.files.files[path] = bytes;
    auto history = std::make_unique<History>(platform.files, platform.text, platform.errors);
    history->LoadFromFile(path);
    return history;
  }
};

TEST_P(WindowsStyle, EveryFormOfEntryGetsTheSameAnswerFromBothFilters) {
  const Generated generated = GenerateForms(where_, [](std::u16string_view) { return true; });
  const std::vector<DirectoryEntry> entries = Listing(generated);
  const auto platform = WithListing(entries);
  const std::unique_ptr<History> history = Loaded(*platform, generated.lines);

  const ScanOutcome reference = ExpectFiltersAgree(platform->Roles(), *history, GetParam().target);
  std::string expected_output;
  for (const DirectoryEntry& entry : entries) {
    if (generated.listed.contains(entry.name)) {
      expected_output += "Skipping: " + Utf8(entry.name) + "\r\n";
    }
  }
  EXPECT_EQ(reference.output, expected_output);
  EXPECT_EQ(reference.skipped, static_cast<std::int32_t>(generated.listed.size()));
  EXPECT_EQ(reference.error, u"");
}

TEST_P(WindowsStyle, RandomNamesAndHistoriesGetTheSameAnswersFromBothFilters) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Generated generated = GenerateRandom(
        where_, seed, [](std::u16string_view text) { return !HasUnpairedSurrogate(text); });
    const auto platform = WithListing(Listing(generated));
    const std::unique_ptr<History> history = Loaded(*platform, generated.lines);
    const ScanOutcome reference =
        ExpectFiltersAgree(platform->Roles(), *history, GetParam().target);
    EXPECT_GT(reference.skipped, 0);
    EXPECT_FALSE(reference.kept.empty());
  }
}

TEST_P(WindowsStyle, AFileNameWithAnInvalidPathCharacterFailsInBothFilters) {
  Generated generated = GenerateForms(where_, [](std::u16string_view) { return true; });
  // Listed last, so that Skipping lines come before the failure.
  generated.files.insert(generated.files.begin(), u"bad<name.kvq");
  const auto platform = WithListing(Listing(generated));
  const std::unique_ptr<History> history = Loaded(*platform, generated.lines);
  const ScanOutcome reference = ExpectFiltersAgree(platform->Roles(), *history, GetParam().target);
  EXPECT_EQ(reference.error, u"EArgumentException: Invalid characters in path");
  EXPECT_EQ(reference.skipped, static_cast<std::int32_t>(generated.listed.size()));
}

INSTANTIATE_TEST_SUITE_P(Targets, WindowsStyle,
                         ::testing::Values(WindowsCase{"AsWritten", u"C:\\Data\\Kvr"},
                                           WindowsCase{"TrailingSeparator", u"C:\\Data\\Kvr\\"},
                                           WindowsCase{"OtherLetterCase", u"c:\\data\\KVR"}),
                         [](const ::testing::TestParamInfo<WindowsCase>& info) {
                           return std::string(info.param.what);
                         });

}  // namespace
}  // namespace addkvqs
