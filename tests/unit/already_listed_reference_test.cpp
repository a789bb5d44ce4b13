// The already-listed filter expands and lower-cases every history entry once
// per run and looks each candidate up in a set. That is only right because
// neither the history nor the current directory changes during the scan: it
// must answer exactly like the plain procedure that, for every kvq file,
// walks all history lines and expands and compares each entry anew. These
// tests keep that plain procedure as a reference and run both over generated
// directories and histories, on the system's own platform with real
// directories and on a Windows-style platform in memory, comparing the files
// kept, the exact "Skipping: " bytes, the count and any error.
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

#include "common/console.h"
#include "common/text.h"
#include "common/utf.h"
#include "history/already_listed.h"
#include "history/history_file.h"
#include "history/lines.h"
#include "history/merge.h"
#include "history/path_rules.h"
#include "history/run_context.h"
#include "history/scan.h"
#include "history/text_encoding.h"
#include "platform/platform.h"
#include "platform/system_platform.h"
#include "tests/support/forwarding_platform.h"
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
  PerCallFilter(RunContext& run, const History& history) : run_(run), history_(history) {}

  bool operator()(std::u16string_view directory, const DirectoryEntry& entry) {
    const std::u16string candidate =
        JoinPath(run_.platform.Style(), directory, entry.name, JoinCheck::kValidating);
    for (const std::u16string& line : history_.Lines()) {
      // Longer than four code units, "zf" with letter case, "@" fourth.
      if (line.size() <= 4 || line[0] != u'z' || line[1] != u'f' || line[3] != u'@') continue;
      FullPathResult full = run_.platform.ExpandFullPath(std::u16string_view(line).substr(4));
      std::u16string expanded = full.ok ? std::move(full.path) : std::u16string();
      std::u16string lowered_candidate = candidate;
      run_.platform.LowerCase(lowered_candidate);
      run_.platform.LowerCase(expanded);
      if (lowered_candidate == expanded) {
        ++run_.counters.SkippedCount;
        run_.console.Output().Put(u"Skipping: ").Put(entry.name).EndLine();
        return true;
      }
    }
    return false;
  }

 private:
  RunContext& run_;
  const History& history_;
};

// ---------------------------------------------------------------------------
// Hands every call to another platform, except that standard output and
// standard error are files whose bytes are kept.
class CapturingPlatform : public testing::ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;

  std::string Output() const { return captured_[0]; }

  StreamKind QueryStream(StdStream) override { return StreamKind::kOther; }
  void WriteStream(StdStream stream, std::string_view bytes) override {
    captured_[stream == StdStream::kOutput ? 0 : 1] += bytes;
  }

 private:
  std::string captured_[2];
};

// ---------------------------------------------------------------------------
// A Windows-style platform in memory: drive letters, `\` and `/`, the
// full-path rules of the system for the forms the tests write, and a small
// lower-case table. Enough for the filter and the scan; files are not needed.
class WindowsStylePlatform : public Platform {
 public:
  WindowsStylePlatform(std::u16string directory, std::vector<DirectoryEntry> entries)
      : current_(u"C:\\Users\\someone"),
        directory_(std::move(directory)),
        entries_(std::move(entries)) {}

  const PathStyle& Style() const override { return kWindowsPathStyle; }
  CommandLineArguments Arguments() override { return {}; }
  std::u16string CurrentDirectory() override { return current_; }
  bool ChangeDirectory(std::u16string_view path) override {
    if (!DirectoryExists(path)) return false;
    current_ = WithoutTrailingSeparator(ExpandFullPath(path).path);
    return true;
  }

  FullPathResult ExpandFullPath(std::u16string_view path) override {
    std::u16string p(path);
    std::replace(p.begin(), p.end(), u'/', u'\\');
    // This platform refuses wildcards, so that a failed expansion is tried.
    if (p.empty() || p.find_first_of(u"*?") != std::u16string::npos) return {false, {}, 123};
    std::u16string root = current_.substr(0, 3);
    std::u16string rest;
    if (p.size() >= 2 && p[1] == u':' && IsDriveLetter(p[0])) {
      const bool same_drive = AsciiUpper(p[0]) == AsciiUpper(current_[0]);
      root = p.substr(0, 2) + u"\\";
      if (p.size() >= 3 && p[2] == u'\\') {
        rest = p.substr(3);
      } else {
        rest = (same_drive ? current_.substr(3) + u"\\" : u"") + p.substr(2);
      }
    } else if (p[0] == u'\\') {
      rest = p;
    } else {
      rest = current_.substr(3) + u"\\" + p;
    }
    return {true, root + Normalized(rest), 0};
  }
  bool DirectoryExists(std::u16string_view path) override {
    const FullPathResult full = ExpandFullPath(path);
    std::u16string found = WithoutTrailingSeparator(full.path);
    std::u16string wanted = directory_;
    LowerCase(found);
    LowerCase(wanted);
    return full.ok && found == wanted;
  }
  std::unique_ptr<DirectoryListing> FindFiles(std::u16string_view pattern) override {
    if (pattern.empty() || pattern.back() != u'*') return nullptr;
    pattern.remove_suffix(1);
    if (!DirectoryExists(pattern)) return nullptr;
    return std::make_unique<Listing>(entries_);
  }
  void LowerCase(std::u16string& text) override {
    for (char16_t& c : text) c = Lowered(c);
  }

  std::unique_ptr<File> OpenExisting(std::u16string_view) override { throw MissingFile(); }
  std::unique_ptr<File> CreateAlways(std::u16string_view) override { throw MissingFile(); }
  void ReplaceWithBackup(std::u16string_view, std::u16string_view, std::u16string_view,
                         const std::function<void()>&) override {
    throw MissingFile();
  }
  std::uint32_t AnsiCodePage() override { return 1252; }
  bool IsCodePageUsable(std::uint32_t) override { return true; }
  std::optional<std::u16string> DecodeText(std::uint32_t, std::string_view bytes, bool) override {
    return DecodeUtf8Strict(bytes);
  }
  std::string EncodeText(std::uint32_t, std::u16string_view text) override {
    return EncodeUtf8(text, LoneSurrogate::kReplace);
  }
  StreamKind QueryStream(StdStream) override { return StreamKind::kOther; }
  std::uint32_t ConsoleOutputCodePage() override { return kCodePageUtf8; }
  std::uint32_t RedirectedOutputCodePage() override { return kCodePageUtf8; }
  void WriteStream(StdStream, std::string_view) override {}
  bool IsWow64() override { return true; }
  std::u16string SearchExecutable(std::u16string_view) override { return {}; }
  std::u16string ErrorText(ErrorCode) override { return {}; }

 private:
  class Listing : public DirectoryListing {
   public:
    explicit Listing(const std::vector<DirectoryEntry>& entries) : entries_(entries) {}
    bool Next(DirectoryEntry& entry) override {
      if (next_ == entries_.size()) return false;
      entry = entries_[next_++];
      return true;
    }

   private:
    const std::vector<DirectoryEntry>& entries_;
    std::size_t next_ = 0;
  };

  static EOSError MissingFile() { return EOSError(2, u"The system cannot find the file"); }

  static std::u16string WithoutTrailingSeparator(std::u16string path) {
    while (path.size() > 3 && path.back() == u'\\') path.pop_back();
    return path;
  }

  // Runs of separators become one, "." goes, ".." takes the component before
  // it but never the root, trailing periods and blanks of the last component
  // go, and a trailing separator stays.
  static std::u16string Normalized(std::u16string_view rest) {
    const bool trailing_separator = !rest.empty() && rest.back() == u'\\';
    std::vector<std::u16string> components;
    std::size_t begin = 0;
    while (begin <= rest.size()) {
      std::size_t end = rest.find(u'\\', begin);
      if (end == std::u16string_view::npos) end = rest.size();
      std::u16string component(rest.substr(begin, end - begin));
      if (end == rest.size() && component != u"." && component != u"..") {
        while (!component.empty() && (component.back() == u'.' || component.back() == u' ')) {
          component.pop_back();
        }
      }
      if (component == u"..") {
        if (!components.empty()) components.pop_back();
      } else if (!component.empty() && component != u".") {
        components.push_back(std::move(component));
      }
      begin = end + 1;
    }
    std::u16string joined;
    for (const std::u16string& component : components) {
      if (!joined.empty()) joined += u'\\';
      joined += component;
    }
    if (trailing_separator && !joined.empty()) joined += u'\\';
    return joined;
  }

  // ASCII, Latin-1 and the Greek capitals, each to its small letter.
  static char16_t Lowered(char16_t c) {
    if (c >= u'A' && c <= u'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    switch (c) {
      case 0x386:
        return 0x3AC;
      case 0x388:
      case 0x389:
      case 0x38A:
        return c + 37;
      case 0x38C:
        return 0x3CC;
      case 0x38E:
      case 0x38F:
        return c + 63;
      default:
        return c;
    }
  }

  std::u16string current_;
  std::u16string directory_;
  std::vector<DirectoryEntry> entries_;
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
ScanOutcome RunScan(Platform& system, const History& history, std::u16string_view directory) {
  CapturingPlatform platform(system);
  Console console(platform);
  RunCounters counters;
  RunContext run{platform, console, counters};
  ScanOutcome outcome;
  const std::u16string saved = platform.CurrentDirectory();
  platform.ChangeDirectory(directory);
  try {
    Filter filter(run, history);
    outcome.kept = ListMatchingFiles(platform, directory, u"*.kvq", std::ref(filter));
  } catch (const Exception& error) {
    outcome.error = testing::ErrorLineOf(error);
  }
  console.FlushAtExit();
  platform.ChangeDirectory(saved);
  outcome.output = platform.Output();
  outcome.skipped = counters.SkippedCount;
  return outcome;
}

// Both filters over the same history and directory; they must agree in
// everything. Answers the reference's outcome.
ScanOutcome ExpectFiltersAgree(Platform& platform, const History& history,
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
  std::size_t root_length;  // of "/" or "C:\"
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

std::u16string AsciiUpperText(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& c : upper) c = AsciiUpper(c);
  return upper;
}

std::u16string InFolder(const Where& where, std::u16string_view name) {
  return where.base + where.separator + std::u16string(name);
}

std::u16string Repeated(std::u16string_view text, int times) {
  std::u16string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

using LinesFor = std::vector<std::u16string> (*)(const Where&, const Name&);

struct EntryForm {
  const char* what;
  bool listed;        // whether the lines name the file
  bool windows_only;  // needs drive letters or `\` as a separator
  LinesFor lines;
};

const std::vector<EntryForm>& Forms() {
  static const std::vector<EntryForm> forms = {
      {"absolute", true, false,
       [](const Where& w, const Name& n) -> std::vector<std::u16string> {
         return {u"zf=@" + InFolder(w, n.name)};
       }},
      {"relative", true, false,
       [](const Where&, const Name& n) -> std::vector<std::u16string> {
         return {u"zf=@" + n.name};
       }},
      {"dot first", true, false,
       [](const Where& w, const Name& n) -> std::vector<std::u16string> {
         return {u"zf=@." + std::u16string(1, w.separator) + n.name};
       }},
      {"dot inside", true, false,
       [](const Where& w, const Name& n) -> std::vector<std::u16string> {
         return {u"zf=@" + InFolder(w, u".") + w.separator + n.name};
       }},
      {"down and up again", true, false,
       [](const Where& w, const Name& n) -> std::vector<std::u16string> {
         return {u"zf=@" + InFolder(w, u"sub") + w.separator + u".." + w.separator + n.name};
       }},
      {"up past the root", true, false,
       [](const Where& w, const Name& n) -> std::vector<std::u16string> {
         const std::u16string up = std::u16string(u"..") + w.separator;
         return {u"zf=@" + Repeated(up, 40) + w.base.substr(w.root_length) + w.separator + n.name};
       }},
      {"doubled separator", true, false,
       [](const Where& w, const Name& n) -> std::vector<std::u16string> {
         return {u"zf=@" + w.base + w.separator + w.separator + n.name};
       }},
      {"forward slashes", true, false,
       [](const Where& w, const Name& n) -> std::vector<std::u16string> {
         std::u16string path = InFolder(w, n.name);
         std::replace(path.begin(), path.end(), u'\\', u'/');
         return {u"zf=@" + path};
       }},
      {"trailing blanks", true, false,
       [](const Where& w, const Name& n) -> std::vector<std::u16string> {
         return {u"zf=@" + InFolder(w, n.name) + u"  "};
       }},
      {"trailing periods and blanks", true, false,
       [](const Where& w, const Name& n) -> std::vector<std::u16string> {
         return {u"zf=@" + InFolder(w, n.name) + u". .."};
       }},
      {"capital letters", true, false,
       [](const Where& w, const Name& n) -> std::vector<std::u16string> {
         return {u"zf=@" + AsciiUpperText(w.base) + w.separator + n.upper};
       }},
      {"any third character", true, false,
       [](const Where& w, const Name& n) -> std::vector<std::u16string> {
         return {u"zfX@" + InFolder(w, n.name)};
       }},
      {"named twice", true, false,
       [](const Where& w, const Name& n) -> std::vector<std::u16string> {
         return {u"zf=@" + InFolder(w, n.name), u"zf=@" + n.name};
       }},
      {"capital ZF", false, false,
       [](const Where& w, const Name& n) -> std::vector<std::u16string> {
         return {u"ZF=@" + InFolder(w, n.name)};
       }},
      {"leading blank", false, false,
       [](const Where& w, const Name& n) -> std::vector<std::u16string> {
         return {u" zf=@" + InFolder(w, n.name)};
       }},
      {"no at sign", false, false,
       [](const Where& w, const Name& n) -> std::vector<std::u16string> {
         return {u"zf=" + InFolder(w, n.name)};
       }},
      {"blank before the path", false, false,
       [](const Where& w, const Name& n) -> std::vector<std::u16string> {
         return {u"zf=@ " + InFolder(w, n.name)};
       }},
      {"other directory", false, false,
       [](const Where& w, const Name& n) -> std::vector<std::u16string> {
         return {u"zf=@" + InFolder(w, u"other") + w.separator + n.name};
       }},
      {"parent directory", false, false,
       [](const Where& w, const Name& n) -> std::vector<std::u16string> {
         return {u"zf=@" + InFolder(w, u"..") + w.separator + n.name};
       }},
      {"trailing separator", false, false,
       [](const Where& w, const Name& n) -> std::vector<std::u16string> {
         return {u"zf=@" + InFolder(w, n.name) + w.separator};
       }},
      {"longer name", false, false,
       [](const Where& w, const Name& n) -> std::vector<std::u16string> {
         return {u"zf=@" + InFolder(w, n.name) + u"x"};
       }},
      {"wildcard", false, false,
       [](const Where& w, const Name& n)
           -> std::vector<std::u16string> { return {u"zf=@" + InFolder(w, n.name) + u"?"}; }},
      {"rooted without drive", true, true,
       [](const Where& w, const Name& n) -> std::vector<std::u16string> {
         return {u"zf=@\\" + w.base.substr(w.root_length) + u"\\" + n.name};
       }},
      {"drive-relative", true, true,
       [](const Where& w, const Name& n) -> std::vector<std::u16string> {
         return {u"zf=@" + w.base.substr(0, 2) + n.name};
       }},
      {"other drive", false, true,
       [](const Where& w, const Name& n) -> std::vector<std::u16string> {
         std::u16string path = InFolder(w, n.name);
         path[0] = path[0] == u'D' ? u'E' : u'D';
         return {u"zf=@" + path};
       }},
  };
  return forms;
}

// Names that an entry spells differently from the file, where only the
// simple per-code-unit lower-casing decides.
struct Spelling {
  std::u16string file;
  std::u16string written;
  bool listed;
};

const std::vector<Spelling>& Spellings() {
  static const std::vector<Spelling> spellings = {
      {u"straße.kvq", u"STRASSE.KVQ", false},             // lower-casing keeps the length
      {u"οδος.kvq", u"ΟΔΟΣ.KVQ", false},                  // capital sigma is not final sigma
      {u"résumé.kvq", u"re\u0301sume\u0301.kvq", false},  // no normalisation
      {u"ÉTÉ.kvq", u"été.KVQ", true},
  };
  return spellings;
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
                       bool listed, const char* form) {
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
  for (const Spelling& spelling : Spellings()) {
    add(spelling.file, {u"zf=@" + InFolder(where, spelling.written)}, spelling.listed,
        "spelled otherwise");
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
    platform_ = MakeSystemPlatform(0, nullptr);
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
    const FullPathResult full = platform_->ExpandFullPath(root_.u16string());
    ASSERT_TRUE(full.ok);
    const PathStyle& style = platform_->Style();
    where_ = {full.path, style.separator, style.windows_form ? std::size_t{3} : std::size_t{1},
              style.windows_form};
    codec_ = std::make_unique<TextCodec>(*platform_);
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
    History history(*platform_);
    history.LoadFromFile(HistoryPath());
    EXPECT_EQ(history.Lines(), generated.lines) << "the history did not load as written";
    const ScanOutcome reference = ExpectFiltersAgree(*platform_, history, where_.base);
    ExpectFiltersAgree(*platform_, history, where_.base + where_.separator);
    return reference;
  }

  // A whole merge with the product filter inside: the console and the saved
  // file must be what the reference's answers make of them.
  void ExpectMergeFollows(const Generated& generated, const ScanOutcome& reference) {
    CapturingPlatform platform(*platform_);
    Console console(platform);
    RunCounters counters;
    RunContext run{platform, console, counters};
    AddKVQsToKVRHST(run, where_.base);
    console.FlushAtExit();

    std::string expected_output = reference.output;
    std::vector<std::u16string> expected_lines = generated.lines;
    for (const std::u16string& path : reference.kept) {
      expected_output += platform.EncodeText(
          platform.RedirectedOutputCodePage(),
          u"Adding:   " + std::u16string(FileNamePart(platform.Style(), path)) + u"\r\n");
      expected_lines.push_back(u"zf=@" + path);
    }
    EXPECT_EQ(platform.Output(), expected_output);
    EXPECT_EQ(counters.SkippedCount, reference.skipped);
    std::ifstream saved(root_ / "KVR.HST", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_EQ(bytes, Encoded(*codec_, GetParam(), expected_lines));
  }

  std::unique_ptr<Platform> platform_;
  std::filesystem::path root_;
  Where where_;
  std::unique_ptr<TextCodec> codec_;
};

TEST_P(RealDirectory, EveryFormOfEntryGetsTheSameAnswerFromBothFilters) {
  const Generated generated = GenerateForms(where_, Keeper());
  const ScanOutcome reference = CompareFilters(generated);
  EXPECT_EQ(reference.error, u"");
  const std::set<std::u16string> skipped = SkippedFiles(generated, reference, platform_->Style());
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
  if (platform_->Style().windows_form) GTEST_SKIP() << "such names cannot be made here";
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
// The Windows-style platform: drive letters, `\`, rooted and drive-relative
// entries. The listing order is fixed, so the exact bytes are known.

struct WindowsCase {
  const char* what;
  std::u16string target;
};

class WindowsStyle : public ::testing::TestWithParam<WindowsCase> {
 protected:
  static constexpr std::u16string_view kDirectory = u"C:\\Data\\Kvr";
  Where where_{std::u16string(kDirectory), u'\\', 3, true};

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

  static History Loaded(Platform& platform, const std::vector<std::u16string>& lines) {
    History history(platform);
    for (const std::u16string& line : lines) history.Append(line);
    return history;
  }
};

TEST_P(WindowsStyle, EveryFormOfEntryGetsTheSameAnswerFromBothFilters) {
  const Generated generated = GenerateForms(where_, [](std::u16string_view) { return true; });
  const std::vector<DirectoryEntry> entries = Listing(generated);
  WindowsStylePlatform platform(std::u16string(kDirectory), entries);
  const History history = Loaded(platform, generated.lines);

  const ScanOutcome reference = ExpectFiltersAgree(platform, history, GetParam().target);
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
    WindowsStylePlatform platform(std::u16string(kDirectory), Listing(generated));
    const History history = Loaded(platform, generated.lines);
    const ScanOutcome reference = ExpectFiltersAgree(platform, history, GetParam().target);
    EXPECT_GT(reference.skipped, 0);
    EXPECT_FALSE(reference.kept.empty());
  }
}

TEST_P(WindowsStyle, AFileNameWithAnInvalidPathCharacterFailsInBothFilters) {
  Generated generated = GenerateForms(where_, [](std::u16string_view) { return true; });
  // Listed last, so that Skipping lines come before the failure.
  generated.files.insert(generated.files.begin(), u"bad<name.kvq");
  WindowsStylePlatform platform(std::u16string(kDirectory), Listing(generated));
  const History history = Loaded(platform, generated.lines);
  const ScanOutcome reference = ExpectFiltersAgree(platform, history, GetParam().target);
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
