#include "history/history_file.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "common/text.h"
#include "history/text/lines.h"
#include "tests/support/fake_system.h"
#include "tests/support/raised.h"
#include "tests/support/show.h"

namespace addkvqs {
namespace {

using namespace std::string_literals;
using testing::FakeSystem;
using testing::FileWrite;
using testing::kWriteAll;
using testing::Raised;
using testing::Show;
using testing::ShowBytes;
using Lines = std::vector<std::u16string>;

// Where more bytes follow, it is joined to a literal with the s suffix, because two plain char
// arrays cannot be added.
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

class HistoryFileTest : public ::testing::Test {
 protected:
  HistoryFileTest() {
    platform_.files.current_directory = u"C:\\data";
    platform_.errors.error_texts[2] = u"The system cannot find the file specified.\r\n";
    platform_.errors.error_texts[5] = u"Access is denied.\r\n";
  }

  // A history loaded from the given bytes.
  std::unique_ptr<History> Loaded(const std::string& bytes) {
    platform_.files.files[kPath] = bytes;
    auto history = std::make_unique<History>(platform_.files, platform_.text, platform_.errors);
    history->LoadFromFile(kPath);
    return history;
  }

  // Saves the lines held without the checks that refuse a lossy save: the
  // mark and the text in the history's encoding, ANSI while it has none.
  void SaveUnchecked(const History& history, std::u16string_view path) {
    const TextCodec codec(platform_.text);
    const TextEncoding encoding = history.Loaded().SaveEncoding();
    const std::string text = codec.Encode(encoding, JoinLines(history.Lines()));
    history.WriteEncoded(path, {codec.ByteOrderMark(encoding), text, nullptr});
  }

  std::string SavedBytes(const History& history) {
    SaveUnchecked(history, kTemporary);
    return platform_.files.files.at(kTemporary);
  }

  const std::u16string kPath = u"C:\\data\\KVR.HST";
  const std::u16string kTemporary = u"C:\\data\\KVR.~ST";
  FakeSystem platform_;
};

struct LoadCase {
  std::string bytes;
  TextEncoding encoding;
  Lines lines;
};

TEST_F(HistoryFileTest, LoadFindsTheEncodingByItsMarkAndCutsTheLines) {
  const LoadCase cases[] = {
      {"", TextEncoding::kAnsi, {}},
      {"\xEF\xBB\xBF", TextEncoding::kUtf8, {}},
      {"\xEF\xBB\xBF[settings]\r\nzf=@C:\\caf\xC3\xA9\\a.kvq\r\nlast=3\r\n",
       TextEncoding::kUtf8,
       {u"[settings]", u"zf=@C:\\caf\u00E9\\a.kvq", u"last=3"}},
      {"\xFF\xFE", TextEncoding::kUtf16LE, {}},
      {"\xFF\xFE"
       "A\0\r\0\n\0\xAC\x20"s,
       TextEncoding::kUtf16LE,
       {u"A", u"\u20AC"}},
      // The odd last byte is ignored.
      {"\xFF\xFE"
       "A\0B"s,
       TextEncoding::kUtf16LE,
       {u"A"}},
      // No other mark: FF FE 00 00 is UTF-16 text that starts with NUL.
      {"\xFF\xFE\0\0"s, TextEncoding::kUtf16LE, {}},
      {"\xFE\xFF"
       "\0A\0\n\0B"s,
       TextEncoding::kUtf16BE,
       {u"A", u"B"}},
      // A buffer shorter than a mark does not begin with it.
      {"\xEF\xBB", TextEncoding::kAnsi, {u"\u00EF\u00BB"}},
      {"\xFF", TextEncoding::kAnsi, {u"\u00FF"}},
      {"\xFE", TextEncoding::kAnsi, {u"\u00FE"}},
      // Without a mark the bytes are ANSI text, UTF-8 or not.
      {"caf\xE9\r\n\x80", TextEncoding::kAnsi, {u"caf\u00E9", u"\u20AC"}},
      {"caf\xC3\xA9", TextEncoding::kAnsi, {u"caf\u00C3\u00A9"}},
      {"a\nb\r\nc\rd", TextEncoding::kAnsi, {u"a", u"b", u"c", u"d"}},
      {"a\n\rb", TextEncoding::kAnsi, {u"a", u"", u"b"}},
      {"  a \t\r\n\t\r\n   ", TextEncoding::kAnsi, {u"  a \t", u"\t", u"   "}},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(ShowBytes(c.bytes));
    const auto history = Loaded(c.bytes);
    EXPECT_EQ(history->Loaded().Encoding(), c.encoding);
    EXPECT_EQ(history->Lines(), c.lines);
    EXPECT_EQ(platform_.files.open_files, 0);
  }
}

// The already-listed index names a line by where it begins; found from
// there, every line must be the one its span gives, whatever ends it.
TEST_F(HistoryFileTest, EachLineFoundFromWhereItBeginsIsTheLineItself) {
  struct Case {
    std::uint32_t ansi_code_page;
    std::string bytes;
  };
  const Case cases[] = {
      {testing::kFakeAnsiCodePage, "\xEF\xBB\xBFzf=@a\r\nzf=@b\nc\rzf=@\xC3\xA9\r\n\r\nlast"},
      {testing::kFakeAnsiCodePage, "\xEF\xBB\xBFzf=@a\nzf=@b\0c\r\n"s},
      {testing::kFakeAnsiCodePage,
       "\xFF\xFE"
       "a\0\r\0\n\0b\0\n\0\r\0\xAC\x20\r\0c\0d"s},
      {testing::kFakeAnsiCodePage,
       "\xFF\xFE"
       "a\0\r\0b\0\0\0c\0"s},
      {testing::kFakeAnsiCodePage,
       "\xFE\xFF"
       "\0a\0\n\0b\0\r\0\r\0\n\x20\xAC"s},
      {testing::kFakeAnsiCodePage, "zf=@caf\xE9\r\nb\nc\rd\n\r\x80"},
      // A code page that only the conversion of the whole text can read.
      {kCodePageUtf8, "zf=@caf\xC3\xA9\r\nb\nc\rd\0e"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ShowBytes(c.bytes));
    platform_.text.ansi_code_page = c.ansi_code_page;
    const auto history = Loaded(c.bytes);
    const LoadedLines& loaded = history->Loaded();
    const Lines lines = history->Lines();
    ASSERT_EQ(loaded.Count(), lines.size());
    ASSERT_GE(lines.size(), 2u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::u16string scratch;
      EXPECT_EQ(loaded.LineBeginningAt(loaded.Span(i).begin, scratch), lines[i]) << "line " << i;
    }
  }
}

TEST_F(HistoryFileTest, LoadFailsWhenTheBytesAfterTheMarkCannotBeDecoded) {
  const std::string cases[] = {
      "\xEF\xBB\xBF\xC0\xAF",
      "\xEF\xBB\xBF[settings]\r\nzf=@C:\\data\\a.kvq\r\nlast=\xED\xA0\x80\r\nmore=1\r\n",
      "\xEF\xBB\xBF"
      "a\r\nb\xF4\x90\x80\x80",
      "\xFF\xFE"
      "A",
      "\xFE\xFF"
      "A",
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(ShowBytes(bytes));
    platform_.files.files[kPath] = bytes;
    History history(platform_.files, platform_.text, platform_.errors);
    EXPECT_EQ(Raised([&] { history.LoadFromFile(kPath); }),
              u"EEncodingError: No mapping for the Unicode character exists in the target "
              u"multi-byte code page");
    EXPECT_EQ(platform_.files.open_files, 0);
  }
}

TEST_F(HistoryFileTest, AFailedDecodingLeavesTheEncodingSetAndTheLinesAsTheyWere) {
  auto history = Loaded("a\r\nb\r\n");
  platform_.files.files[kPath] =
      "\xFE\xFF"
      "A";
  EXPECT_NE(Raised([&] { history->LoadFromFile(kPath); }), u"none");
  EXPECT_EQ(history->Loaded().Encoding(), TextEncoding::kUtf16BE);
  EXPECT_EQ(history->Lines(), (Lines{u"a", u"b"}));
}

struct OpenCase {
  const char* what;
  std::u16string path;
  std::optional<ErrorCode> open_error;  // nothing: the file is missing
  std::u16string raised;
};

TEST_F(HistoryFileTest, AFileThatCannotBeOpenedIsAnFOpenErrorWithTheFullPath) {
  const OpenCase cases[] = {
      {"missing", kPath, std::nullopt,
       u"EFOpenError: Cannot open file \"C:\\data\\KVR.HST\". The system cannot find the file "
       u"specified"},
      {"relative name, shown resolved", u"KVR.HST", std::nullopt,
       u"EFOpenError: Cannot open file \"C:\\data\\KVR.HST\". The system cannot find the file "
       u"specified"},
      {"access denied", kPath, 5,
       u"EFOpenError: Cannot open file \"C:\\data\\KVR.HST\". Access is denied"},
      {"a code without a text", kPath, 32,
       u"EFOpenError: Cannot open file \"C:\\data\\KVR.HST\". "},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.what);
    platform_.files.files.clear();
    platform_.files.open_errors.clear();
    if (c.open_error) {
      platform_.files.files[c.path] = "x";
      platform_.files.open_errors[c.path] = *c.open_error;
    }
    History history(platform_.files, platform_.text, platform_.errors);
    EXPECT_EQ(Raised([&] { history.LoadFromFile(c.path); }), c.raised);
    EXPECT_TRUE(history.Lines().empty());
  }
  // The load never creates the file.
  EXPECT_TRUE(platform_.files.created.empty());
}

// A row's fault is a function that changes one field of the faults kept for kPath.
struct ReadCase {
  const char* what;
  std::function<void(testing::FileFaults&)> fault;
  std::u16string raised;
};

TEST_F(HistoryFileTest, AReadThatFailsOrFallsShortAndFilesOf2GiBAreRefused) {
  const std::u16string too_large =
      u"EReadError: Cannot read file \"C:\\data\\KVR.HST\". The file is 2 GiB or larger";
  const ReadCase cases[] = {
      {"2 GiB", [](testing::FileFaults& f) { f.reported_size = 0x80000000u; }, too_large},
      {"5 GiB, which a 32-bit count would take for 1 GiB",
       [](testing::FileFaults& f) { f.reported_size = 0x140000000u; }, too_large},
      {"short read", [](testing::FileFaults& f) { f.read_limit = 3; },
       u"EReadError: Cannot read file \"C:\\data\\KVR.HST\". Fewer bytes could be read than the "
       u"file holds"},
      {"read error", [](testing::FileFaults& f) { f.read_error = 5; },
       u"EReadError: Cannot read file \"C:\\data\\KVR.HST\". Access is denied"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    platform_.files.files[kPath] = "zf=@C:\\data\\a.kvq\r\n";
    platform_.files.file_faults[kPath] = {};
    c.fault(platform_.files.file_faults[kPath]);
    History history(platform_.files, platform_.text, platform_.errors);
    EXPECT_EQ(Raised([&] { history.LoadFromFile(kPath); }), c.raised);
    EXPECT_TRUE(history.Lines().empty());
    EXPECT_EQ(platform_.files.open_files, 0);
  }
}

TEST_F(HistoryFileTest, TheAnsiCodePageMustBeUsable) {
  platform_.text.ansi_code_page = 9999;
  EXPECT_EQ(Raised([&] { History history(platform_.files, platform_.text, platform_.errors); }),
            u"EEncodingError: Invalid code page");
}

TEST_F(HistoryFileTest, AHistoryOpensItsTwoConvertersOnceForAllItsConversions) {
  // A code page in which every byte round-trips, so that the check before a
  // save converts each of the 256 bytes both ways.
  platform_.text.ansi_code_page = testing::kLatin1CodePage;
  const std::string loaded[] = {"a\r\nb\xE9\r\n", kUtf8Mark + "a\r\nb\xC3\xA9\r\n"s};
  for (const std::string& bytes : loaded) {
    SCOPED_TRACE(ShowBytes(bytes));
    platform_.text.opened_code_pages.clear();
    const auto history = Loaded(bytes);
    history->LoadFromFile(kPath);
    history->Append(u"zf=@c.kvq");
    EXPECT_EQ(Raised([&] { history->EncodeWithoutLoss(kPath); }), u"none");
    EXPECT_EQ(platform_.text.opened_code_pages,
              (std::vector<std::uint32_t>{testing::kLatin1CodePage, kCodePageUtf8}));
  }
}

struct SaveCase {
  const char* what;
  std::string loaded;
  Lines appended;
  std::string saved;
};

TEST_F(HistoryFileTest, SaveWritesTheLinesWithCrLfInTheLoadedEncodingAndMark) {
  const SaveCase cases[] = {
      {"line ends become CR LF", "a\nb\r\nc\rd", {}, "a\r\nb\r\nc\r\nd\r\n"},
      {"an empty ANSI file", "", {u"zf=@C:\\data\\a.kvq"}, "zf=@C:\\data\\a.kvq\r\n"},
      {"ANSI keeps its code page",
       "caf\xE9\r\n",
       {u"zf=@C:\\\u20AC\\a.kvq"},
       "caf\xE9\r\nzf=@C:\\\x80\\a.kvq\r\n"},
      {"a mark alone", kUtf8Mark, {}, kUtf8Mark},
      {"a mark alone, then lines",
       kUtf8Mark,
       {u"zf=@C:\\data\\a.kvq"},
       "\xEF\xBB\xBFzf=@C:\\data\\a.kvq\r\n"},
      {"UTF-8 gets the same bytes and the appended line",
       "\xEF\xBB\xBF[settings]\r\n  blank \t\r\n\r\nzf=@C:\\caf\xC3\xA9\\a.kvq\r\n",
       {u"zf=@C:\\data\\\xD83D\xDE00.kvq"},
       "\xEF\xBB\xBF[settings]\r\n  blank \t\r\n\r\nzf=@C:\\caf\xC3\xA9\\a.kvq\r\n"
       "zf=@C:\\data\\\xF0\x9F\x98\x80.kvq\r\n"},
      {"UTF-16 little-endian",
       "\xFF\xFE"
       "a\0\r\0\n\0"s,
       {u"\u20AC"},
       "\xFF\xFE"
       "a\0\r\0\n\0\xAC\x20\r\0\n\0"s},
      {"UTF-16 big-endian",
       "\xFE\xFF\0a\0\r\0\n"s,
       {u"\u20AC"},
       "\xFE\xFF\0a\0\r\0\n\x20\xAC\0\r\0\n"s},
      {"UTF-16 odd byte dropped",
       "\xFF\xFE"
       "a\0b"s,
       {},
       "\xFF\xFE"
       "a\0\r\0\n\0"s},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto history = Loaded(c.loaded);
    for (const std::u16string& line : c.appended) history->Append(line);
    const Lines before = history->Lines();
    EXPECT_EQ(ShowBytes(SavedBytes(*history)), ShowBytes(c.saved));
    EXPECT_EQ(history->Lines(), before);
    EXPECT_EQ(platform_.files.open_files, 0);
  }
}

TEST_F(HistoryFileTest, AHistoryNeverLoadedIsSavedAsAnsi) {
  History history(platform_.files, platform_.text, platform_.errors);
  history.Append(u"caf\u00E9");
  EXPECT_EQ(SavedBytes(history), "caf\xE9\r\n");
  const EncodedHistory encoded = history.EncodeWithoutLoss(kPath);
  EXPECT_EQ(std::string(encoded.mark) + std::string(encoded.text), "caf\xE9\r\n");
}

// One row gives the ANSI code page, a file without a mark, and what a save and a second load make
// of it.
struct MarkCase {
  std::uint32_t ansi_code_page;
  std::string loaded;  // no mark
  Lines lines;
  std::string saved;
  TextEncoding reloaded;
};

// The mark an ANSI save writes follows the number of the ANSI code page.
TEST_F(HistoryFileTest, AnAnsiSaveWritesTheMarkOfAUnicodeCodePage) {
  const MarkCase cases[] = {
      {testing::kFakeAnsiCodePage, "a\r\n", {u"a"}, "a\r\n", TextEncoding::kAnsi},
      // Read leniently as ANSI, written with the UTF-8 mark, then found strict.
      {kCodePageUtf8,
       "a\xC3\xA9\r\nb\xFF",
       {u"a\u00E9", u"b\uFFFD"},
       "\xEF\xBB\xBF"
       "a\xC3\xA9\r\nb\xEF\xBF\xBD\r\n",
       TextEncoding::kUtf8},
      {kCodePageUtf16LE,
       "a\0"s,
       {u"a"},
       "\xFF\xFE"
       "a\0\r\0\n\0"s,
       TextEncoding::kUtf16LE},
      {kCodePageUtf16BE, "\0a"s, {u"a"}, "\xFE\xFF\0a\0\r\0\n"s, TextEncoding::kUtf16BE},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.ansi_code_page);
    platform_.text.ansi_code_page = c.ansi_code_page;
    const auto history = Loaded(c.loaded);
    EXPECT_EQ(history->Loaded().Encoding(), TextEncoding::kAnsi);
    EXPECT_EQ(history->Lines(), c.lines);
    const std::string saved = SavedBytes(*history);
    EXPECT_EQ(ShowBytes(saved), ShowBytes(c.saved));
    EXPECT_EQ(Loaded(saved)->Loaded().Encoding(), c.reloaded);
  }
}

// A row lists how many bytes the fake takes at each write, and the writes expected from that as
// pairs of bytes offered and bytes taken.
struct WriteCase {
  const char* what;
  std::vector<std::size_t> accepted;  // by each write in turn
  std::vector<FileWrite> writes;
  bool fails;
};

// The mark (3 bytes) and the text (19 bytes) each go out in one write; a
// write that puts out nothing gets one more try, a short one is continued.
TEST_F(HistoryFileTest, EachPieceGoesOutInOneWriteWithOneRetry) {
  const WriteCase cases[] = {
      {"all at once", {}, {{3, 3}, {19, 19}}, false},
      {"the mark fails once", {0}, {{3, 0}, {3, 3}, {19, 19}}, false},
      {"the mark fails twice", {0, 0}, {{3, 0}, {3, 0}}, true},
      {"the text fails once", {kWriteAll, 0}, {{3, 3}, {19, 0}, {19, 19}}, false},
      {"the text fails twice", {kWriteAll, 0, 0}, {{3, 3}, {19, 0}, {19, 0}}, true},
      {"a short write is continued",
       {kWriteAll, 4, 5},
       {{3, 3}, {19, 4}, {15, 5}, {10, 10}},
       false},
      {"a short write, then nothing", {kWriteAll, 4, 0}, {{3, 3}, {19, 4}, {15, 0}}, true},
      {"a failure, then short writes",
       {kWriteAll, 0, 4, 5},
       {{3, 3}, {19, 0}, {19, 4}, {15, 5}, {10, 10}},
       false},
      {"a byte at a time", {1, 1, 1, 1}, {{3, 1}, {2, 1}, {1, 1}, {19, 1}, {18, 18}}, false},
  };
  const std::string expected = "\xEF\xBB\xBFzf=@C:\\data\\a.kvq\r\n";
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto history = Loaded(kUtf8Mark);
    history->Append(u"zf=@C:\\data\\a.kvq");
    platform_.files.file_faults[kTemporary].writes = c.accepted;
    EXPECT_EQ(Raised([&] { SaveUnchecked(*history, kTemporary); }),
              c.fails ? u"EWriteError: Stream write error" : u"none");
    EXPECT_EQ(platform_.files.file_writes[kTemporary], c.writes);
    std::size_t accepted = 0;
    for (const FileWrite& write : c.writes) accepted += write.accepted;
    EXPECT_EQ(platform_.files.files[kTemporary], expected.substr(0, accepted));
    EXPECT_EQ(platform_.files.open_files, 0);
  }
}

TEST_F(HistoryFileTest, AnEmptyPieceIsNotWritten) {
  const auto history = Loaded("");
  SaveUnchecked(*history, kTemporary);
  EXPECT_EQ(platform_.files.file_writes[kTemporary], std::vector<FileWrite>{});
  history->Append(u"a");
  SaveUnchecked(*history, kTemporary);
  EXPECT_EQ(platform_.files.file_writes[kTemporary], (std::vector<FileWrite>{{3, 3}}));
}

TEST_F(HistoryFileTest, ACloseThatFailsIsAWriteError) {
  const auto history = Loaded("a\r\n");
  platform_.files.file_faults[kTemporary].close_error = 5;
  EXPECT_EQ(Raised([&] { SaveUnchecked(*history, kTemporary); }),
            u"EWriteError: Stream write error");
}

TEST_F(HistoryFileTest, AFileThatCannotBeCreatedIsAnFCreateErrorWithTheFullPath) {
  const auto history = Loaded("a\r\n");
  for (const std::u16string& path : {kTemporary, std::u16string(u"KVR.~ST")}) {
    SCOPED_TRACE(Show(path));
    platform_.files.create_errors[path] = 5;
    EXPECT_EQ(Raised([&] { SaveUnchecked(*history, path); }),
              u"EFCreateError: Cannot create file \"C:\\data\\KVR.~ST\". Access is denied");
    EXPECT_FALSE(platform_.files.files.contains(path));
  }
}

// What a save raises for a line it cannot write back unchanged.
std::u16string LossyLineError(int line) {
  // Lines are counted from 1, with loaded and appended lines in one sequence.
  return u"EEncodingError: Cannot save file \"C:\\data\\KVR.HST\": line " + DecimalText(line) +
         u" cannot be written back unchanged in the file's encoding";
}

struct LossCase {
  const char* what;
  std::uint32_t ansi_code_page;
  std::string loaded;
  Lines appended;
  std::u16string raised;  // "none" when the save may go ahead
};

TEST_F(HistoryFileTest, ASaveThatWouldNotWriteBackEveryLineIsRefusedNamingTheFirst) {
  const std::u16string nul = u"EEncodingError: Cannot save file \"C:\\data\\KVR.HST\": line ";
  const std::u16string nul_tail =
      u" holds a NUL character, and saving would drop everything "
      u"from it on";
  const std::uint32_t ansi = testing::kFakeAnsiCodePage;
  const LossCase cases[] = {
      // Text cut at a NUL.
      {"NUL in a line",
       ansi,
       "\xFF\xFE"
       "a\0\r\0\n\0x\0\0\0b\0"s,
       {u"zf=@a.kvq"},
       nul + u"2" + nul_tail},
      {"NUL first", ansi, "\xFF\xFE\0\0"s, {u"zf=@a.kvq"}, nul + u"1" + nul_tail},
      {"NUL at the start of a line", ansi, "a\r\nb\r\n\0c"s, {u"zf=@a.kvq"}, nul + u"3" + nul_tail},
      // Unpaired surrogates in appended names.
      {"UTF-8, appended lone surrogate",
       ansi,
       "\xEF\xBB\xBF"
       "a\r\n",
       {u"zf=@b.kvq", u"zf=@\xDC80.kvq"},
       LossyLineError(3)},
      {"UTF-16, appended lone surrogate",
       ansi,
       "\xFF\xFE"
       "a\0"s,
       {u"zf=@\xD800.kvq"},
       LossyLineError(2)},
      {"UTF-16 writes back a loaded lone surrogate",
       ansi,
       "\xFF\xFE\x00\xD8"s,
       {u"zf=@a.kvq"},
       u"none"},
      // What the ANSI code page cannot hold.
      {"ANSI, appended name outside the code page",
       ansi,
       "a\r\n",
       {u"zf=@\u03B1.kvq"},
       LossyLineError(2)},
      // Loaded bytes of a single-byte code page are kept, and read back as
      // they were read, even where the code page maps a byte to nothing or
      // would write its character back as another byte.
      {"ANSI, loaded byte without a mapping", ansi, "a\r\n\x81\r\nc", {u"zf=@a.kvq"}, u"none"},
      {"ANSI 65001, loaded bytes not UTF-8",
       kCodePageUtf8,
       "ok\r\n\xFF\r\n",
       {u"zf=@a.kvq"},
       LossyLineError(2)},
      {"ANSI, an appended name after a loaded byte without a mapping",
       ansi,
       "a\r\nb\x81\r\nc",
       {u"zf=@\u03B1.kvq"},
       LossyLineError(4)},
      {"ANSI, a loaded byte that writes back as another",
       ansi,
       "a\r\n\x8D\r\nc",
       {u"zf=@a.kvq"},
       u"none"},
      {"ANSI, a NUL after a loaded byte without a mapping",
       ansi,
       "a\r\n\x81\r\nc\0d"s,
       {u"zf=@a.kvq"},
       nul + u"3" + nul_tail},
      {"ANSI, the NUL before a lossy line",
       ansi,
       "a\0\x81"s,
       {u"zf=@a.kvq"},
       nul + u"1" + nul_tail},
      // What follows the NUL is never saved, and not what is named.
      {"ANSI, a byte without a mapping after a NUL that starts a line",
       ansi,
       "a\r\n\0\x81"s,
       {u"zf=@a.kvq"},
       nul + u"2" + nul_tail},
      // What changes nothing that a load would see.
      {"line ends", ansi, "a\rb\nc", {u"zf=@\u00E9.kvq"}, u"none"},
      {"UTF-16 odd last byte",
       ansi,
       "\xFF\xFE"
       "a\0b"s,
       {u"zf=@a.kvq"},
       u"none"},
      {"blank lines", ansi, "  \r\n\t\r\n", {u"zf=@ "}, u"none"},
      {"UTF-8 mark alone", ansi, kUtf8Mark, {u"zf=@\xD83D\xDE00.kvq"}, u"none"},
  };
  for (const LossCase& c : cases) {
    SCOPED_TRACE(c.what);
    platform_.text.ansi_code_page = c.ansi_code_page;
    const auto history = Loaded(c.loaded);
    for (const std::u16string& line : c.appended) history->Append(line);
    EXPECT_EQ(Raised([&] { history->EncodeWithoutLoss(kPath); }), c.raised);
  }
}

TEST_F(HistoryFileTest, ALargeAnsiHistoryIsKeptAsReadAndItsAppendedLinesChecked) {
  // Nearly 3 MiB of lines, so that the check goes through three pieces.
  constexpr int kLines = 120000;
  const auto numbered = [](int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += "zf=@C:\\data\\" + std::to_string(i) + ".kvq\r\n";
    return text;
  };
  struct Case {
    const char* what;
    std::string loaded;
    std::u16string appended;
    std::u16string raised;
  };
  const Case cases[] = {
      {"every line writes back", numbered(1, kLines), u"zf=@\u00E9.kvq", u"none"},
      {"a loaded byte without a mapping far in",
       numbered(1, 90000) + "\x81\r\n" + numbered(90002, kLines), u"zf=@a.kvq", u"none"},
      {"a loaded byte that writes back as another far in",
       numbered(1, 90000) + "\x8D\r\n" + numbered(90002, kLines), u"zf=@a.kvq", u"none"},
      {"an appended name outside the code page", numbered(1, kLines), u"zf=@\u03B1.kvq",
       LossyLineError(kLines + 1)},
  };
  platform_.text.ansi_code_page = testing::kFakeAnsiCodePage;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto history = Loaded(c.loaded);
    history->Append(c.appended);
    EXPECT_EQ(Raised([&] { history->EncodeWithoutLoss(kPath); }), c.raised);
    if (c.raised != u"none") continue;
    // What is saved is the loaded bytes as they were read, then the entry.
    std::string appended;
    for (const char16_t unit : c.appended + u"\r\n") appended += static_cast<char>(unit);
    EXPECT_TRUE(history->EncodeWithoutLoss(kPath).text == c.loaded + appended);
  }
}

// What a save of a double-byte history gives: the bytes it writes, or the
// error it raises.
struct SaveOutcome {
  std::string saved;  // the mark and the text
  std::u16string raised = u"none";
};

SaveOutcome SavedAs(std::string bytes) {
  return {std::move(bytes)};
}

SaveOutcome RefusedWith(std::u16string raised) {
  return {"", std::move(raised)};
}

// A double-byte code page keeps the bytes of every loaded line, so that
// whatever reads back as the same text is saved as it is (a second code of
// a character, a pair or byte without a mapping, a lead byte cut off from
// its second byte), and only what would read back otherwise is refused,
// naming the first line at fault. The two stand-ins differ in how a lead
// byte before a CR or an LF reads.
TEST_F(HistoryFileTest, ADoubleByteSaveKeepsTheLoadedBytesAndRefusesOnlyWhatReadsBackOtherwise) {
  struct Case {
    const char* what;
    std::string loaded;
    std::u16string appended;
    SaveOutcome rereading;  // a lead byte before CR or LF reads as U+FFFD, the CR or LF on its own
    SaveOutcome any_second_byte;  // a lead byte takes the CR or LF after it
  };
  const std::u16string entry = u"zf=@C:\\\u4E00.kvq";
  const std::string entry_bytes = "zf=@C:\\\x81\x40.kvq\r\n";
  const std::u16string nul = u"EEncodingError: Cannot save file \"C:\\data\\KVR.HST\": line ";
  const std::u16string nul_tail =
      u" holds a NUL character, and saving would drop everything from it on";
  const Case cases[] = {
      {"a second code of a character", "\xED\x40\r\n", entry, SavedAs("\xED\x40\r\n" + entry_bytes),
       SavedAs("\xED\x40\r\n" + entry_bytes)},
      {"the usual code beside the second", "a\xFA\x40\xED\x40\r\n", entry,
       SavedAs("a\xFA\x40\xED\x40\r\n" + entry_bytes),
       SavedAs("a\xFA\x40\xED\x40\r\n" + entry_bytes)},
      {"a pair and bytes without a mapping", "\xF0\x40\x80\xA0\r\n", entry,
       SavedAs("\xF0\x40\x80\xA0\r\n" + entry_bytes),
       SavedAs("\xF0\x40\x80\xA0\r\n" + entry_bytes)},
      {"a lead byte before CR LF", "y\x81\r\nz\r\n", entry, SavedAs("y\x81\r\nz\r\n" + entry_bytes),
       SavedAs("y\x81\r\nz\r\n" + entry_bytes)},
      // The CR LF the save puts after it ends the line in either reading.
      {"a lead byte at the very end, without a line end", "x\r\ny\x81", entry,
       SavedAs("x\r\ny\x81\r\n" + entry_bytes), SavedAs("x\r\ny\x81\r\n" + entry_bytes)},
      {"line ends become CR LF", "a\nb\rc\xED\x40", entry,
       SavedAs("a\r\nb\r\nc\xED\x40\r\n" + entry_bytes),
       SavedAs("a\r\nb\r\nc\xED\x40\r\n" + entry_bytes)},
      {"an empty file", "", entry, SavedAs(entry_bytes), SavedAs(entry_bytes)},
      // Where the lead byte takes the lone CR, the lines all end in CR LF
      // and the bytes stay whole; read the other way, the CR ends a line.
      {"a lead byte before a lone CR", "x\x81\ry\r\n", entry,
       SavedAs("x\x81\r\ny\r\n" + entry_bytes), SavedAs("x\x81\ry\r\n" + entry_bytes)},
      // Taken by the lead byte, the LF ends no line: one line, which no
      // line end after the bytes before the LF reads back as.
      {"a lead byte before an LF, in a text of LF line ends", "x\x81\ny", entry,
       SavedAs("x\x81\r\ny\r\n" + entry_bytes), RefusedWith(LossyLineError(1))},
      {"an appended name outside the code page", "\xED\x40\r\n", u"zf=@\u00E9.kvq",
       RefusedWith(LossyLineError(2)), RefusedWith(LossyLineError(2))},
      {"an appended lone surrogate", "\xED\x40\r\n", u"zf=@\xDC80.kvq",
       RefusedWith(LossyLineError(2)), RefusedWith(LossyLineError(2))},
      {"a NUL that starts a line, a second code after it", "x\r\n\0\xED\x40"s, entry,
       RefusedWith(nul + u"2" + nul_tail), RefusedWith(nul + u"2" + nul_tail)},
      {"a NUL after a lead byte", "x\r\ny\x81\0z"s, entry, RefusedWith(nul + u"2" + nul_tail),
       RefusedWith(nul + u"2" + nul_tail)},
      {"a line that reads back otherwise before the NUL", "x\x81\ny\r\n\0"s, entry,
       RefusedWith(nul + u"3" + nul_tail), RefusedWith(LossyLineError(1))},
  };
  for (const Case& c : cases) {
    for (const auto& [code_page, outcome] :
         {std::pair(testing::kFakeDoubleByteCodePage, c.rereading),
          std::pair(testing::kFakeDoubleByteAnyTrailCodePage, c.any_second_byte)}) {
      SCOPED_TRACE(std::string(c.what) + ", code page " + std::to_string(code_page));
      platform_.text.ansi_code_page = code_page;
      const auto history = Loaded(c.loaded);
      history->Append(c.appended);
      std::string saved;
      EXPECT_EQ(Raised([&] {
                  const EncodedHistory encoded = history->EncodeWithoutLoss(kPath);
                  saved = std::string(encoded.mark) + std::string(encoded.text);
                }),
                outcome.raised);
      EXPECT_EQ(ShowBytes(saved), ShowBytes(outcome.saved));
      if (outcome.raised == u"none") {
        EXPECT_EQ(Loaded(saved)->Lines(), history->Lines());
      }
    }
  }
}

TEST_F(HistoryFileTest, ALargeDoubleByteHistoryIsReadBackToItsLastLine) {
  // Nearly 3 MiB of lines, so that the saved text is read back in three
  // pieces, each line with a second code of a character.
  constexpr int kLines = 120000;
  const auto numbered = [](int from, int to, const std::string& line_end) {
    std::string text;
    for (int i = from; i <= to; ++i) {
      text += "zf=@C:\\\xED\x40\\" + std::to_string(i) + ".kvq" + line_end;
    }
    return text;
  };
  struct Case {
    const char* what;
    std::uint32_t code_page;
    std::string loaded;
    std::string saved;  // empty where refused
    std::u16string raised;
  };
  const std::string crlf = numbered(1, kLines, "\r\n");
  const std::string lead_before_lf =
      numbered(1, 90000, "\n") + "\x81\n" + numbered(90002, kLines, "\n");
  const std::string entry_bytes = "zf=@C:\\\x81\x40.kvq\r\n";
  const Case cases[] = {
      {"lines in CR LF", testing::kFakeDoubleByteAnyTrailCodePage, crlf, crlf + entry_bytes,
       u"none"},
      {"LF line ends, a lead byte before one far in, read on its own",
       testing::kFakeDoubleByteCodePage, lead_before_lf,
       numbered(1, 90000, "\r\n") + "\x81\r\n" + numbered(90002, kLines, "\r\n") + entry_bytes,
       u"none"},
      {"LF line ends, a lead byte before one far in, taking it",
       testing::kFakeDoubleByteAnyTrailCodePage, lead_before_lf, "", LossyLineError(90001)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform_.text.ansi_code_page = c.code_page;
    const auto history = Loaded(c.loaded);
    history->Append(u"zf=@C:\\\u4E00.kvq");
    std::string saved;
    EXPECT_EQ(Raised([&] { saved = std::string(history->EncodeWithoutLoss(kPath).text); }),
              c.raised);
    EXPECT_TRUE(saved == c.saved) << "the saved text differs";
  }
}

TEST_F(HistoryFileTest, ALosslessEncodingIsWhatASaveWrites) {
  const auto history = Loaded("\xFE\xFF\0a\0\n"s);
  history->Append(u"zf=@b.kvq");
  const EncodedHistory encoded = history->EncodeWithoutLoss(kPath);
  EXPECT_EQ(std::string(encoded.mark) + std::string(encoded.text), SavedBytes(*history));
  history->WriteEncoded(u"C:\\data\\copy", encoded);
  EXPECT_EQ(platform_.files.files[u"C:\\data\\copy"], platform_.files.files[kTemporary]);
}

// However the appended lines are kept, the save's text is what one
// conversion of every line joined gives, and the lines read back as they
// were appended: after their room grew and moved many times, and after a
// line that has to be kept as UTF-16 text, with the lines after it.
TEST_F(HistoryFileTest, TheSavedTextIsOneConversionOfAllLinesHoweverTheAppendedAreKept) {
  struct Case {
    const char* what;
    std::string loaded;
    std::u16string last;  // appended after all the others
    std::u16string raised;
  };
  const std::u16string lone = u"zf=@C:\\data\\\xDC80.kvq";
  const Case cases[] = {
      {"UTF-8", "\xEF\xBB\xBFzf=@C:\\caf\xC3\xA9\\a.kvq\r\n", u"zf=@\xD83D\xDE00", u"none"},
      {"UTF-8 mark alone", kUtf8Mark, u"zf=@\xD83D\xDE00", u"none"},
      {"UTF-16 little-endian",
       "\xFF\xFE"
       "z\0\r\0\n\0"s,
       u"zf=@\xD83D\xDE00", u"none"},
      {"UTF-16 big-endian", "\xFE\xFF\0z\0\r\0\n"s, u"zf=@\xD83D\xDE00", u"none"},
      {"ANSI", "caf\xE9\r\n", u"zf=@\u00E9", u"none"},
      {"empty ANSI", "", u"zf=@\u00E9", u"none"},
      {"UTF-8, a lone surrogate last", "\xEF\xBB\xBFz\r\n", lone, LossyLineError(3002)},
      {"UTF-16, a lone surrogate last",
       "\xFF\xFE"
       "z\0\r\0\n\0"s,
       lone, LossyLineError(3002)},
      {"ANSI, a name outside the code page last", "caf\xE9\r\n", u"zf=@\u03B1",
       LossyLineError(3002)},
  };
  Lines appended;
  for (int i = 0; i < 3000; ++i) {
    appended.push_back(u"zf=@C:\\data\\" + DecimalText(i) + (i % 7 == 0 ? u"\u00E9.kvq" : u".kvq"));
  }
  platform_.text.ansi_code_page = testing::kFakeAnsiCodePage;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto history = Loaded(c.loaded);
    Lines expected = history->Lines();
    for (const std::u16string& line : appended) history->Append(line);
    history->Append(c.last);
    // A few after the last, where it had to be kept as text.
    history->Append(u"zf=@after");
    history->Append(u"zf=@C:\\caf\u00E9");
    expected.insert(expected.end(), appended.begin(), appended.end());
    expected.insert(expected.end(), {c.last, u"zf=@after", u"zf=@C:\\caf\u00E9"});
    ASSERT_EQ(history->Lines(), expected);
    EXPECT_EQ(Raised([&] {
                const EncodedHistory encoded = history->EncodeWithoutLoss(kPath);
                EXPECT_EQ(ShowBytes(std::string(encoded.mark) + std::string(encoded.text)),
                          ShowBytes(SavedBytes(*history)));
              }),
              c.raised);
  }
}

// The bytes of a save stay as they were while they are held, though the
// history goes on and saves again into the same room after its loaded
// bytes (a writer on another thread may still be writing them out). A
// save that views a block that has moved shows under AddressSanitizer.
TEST_F(HistoryFileTest, ASaveHeldKeepsItsBytesWhileTheHistoryGoesOn) {
  struct Case {
    const char* what;
    std::string loaded;
  };
  const Case cases[] = {
      // The save puts the loaded lines with CR LF and the appended ones into
      // the room, and puts them there again.
      {"lines ending in LF", "\xEF\xBB\xBFzf=@a.kvq\n"},
      // The appended lines' bytes are in the room already, which grows and
      // may move.
      {"lines ending in CR LF", "\xEF\xBB\xBFzf=@a.kvq\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto history = Loaded(c.loaded);
    history->Append(u"zf=@b.kvq");
    const EncodedHistory first = history->EncodeWithoutLoss(kPath);
    const std::string first_bytes(first.text);
    for (int i = 0; i < 2000; ++i) history->Append(u"zf=@C:\\data\\" + DecimalText(i) + u".kvq");
    const EncodedHistory second = history->EncodeWithoutLoss(kPath);
    EXPECT_EQ(ShowBytes(std::string(first.text)), ShowBytes(first_bytes));
    EXPECT_GT(second.text.size(), first.text.size());
    EXPECT_EQ(std::string(second.mark) + std::string(second.text), SavedBytes(*history));
  }
}

TEST_F(HistoryFileTest, AFileChangedSinceTheLoadIsNotToBeReplaced) {
  const std::u16string changed =
      u"EFileChangedError: File \"C:\\data\\KVR.HST\" was changed by another program while this "
      u"run worked on it; it was left as that program wrote it";
  const std::u16string gone =
      u"EFOpenError: Cannot open file \"C:\\data\\KVR.HST\". The system cannot find the file "
      u"specified";
  // What each look raises: the one at every byte, and the one at the size
  // and the times alone, which cannot see a rewrite that keeps them.
  struct Case {
    const char* what;
    std::function<void()> change;
    std::u16string raised_by_bytes;
    std::u16string raised_by_size_and_times;
  };
  const Case cases[] = {
      {"unchanged", [] {}, u"none", u"none"},
      {"other bytes of the same size and times", [&] { platform_.files.files[kPath] = "b\r\n"; },
       changed, u"none"},
      {"a line more", [&] { platform_.files.files[kPath] += "zf=@x.kvq\r\n"; }, changed, changed},
      {"written again with the same bytes", [&] { platform_.files.Touch(kPath); }, changed,
       changed},
      // One that cannot be read again fails as the load would.
      {"gone", [&] { platform_.files.files.erase(kPath); }, gone, gone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto history = Loaded("a\r\n");
    c.change();
    EXPECT_EQ(
        Raised([&] { history->EnsureUnchangedSinceLoad(kPath, ChangeLook::kSizeTimesAndBytes); }),
        c.raised_by_bytes);
    EXPECT_EQ(Raised([&] { history->EnsureUnchangedSinceLoad(kPath, ChangeLook::kSizeAndTimes); }),
              c.raised_by_size_and_times);
  }
}

}  // namespace
}  // namespace addkvqs
