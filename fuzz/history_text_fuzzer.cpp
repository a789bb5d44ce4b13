// Fuzzes the text path of the history file: the UTF codecs, the byte-order
// mark, the line cutting and the load, save and load again of History.
//
// Input: one byte choosing the ANSI code page, one byte giving how many
// bytes at the end are appended lines, then the history file's bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "common/utf.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "history/history_file.h"
#include "history/text/lines.h"
#include "history/text/text_encoding.h"
#include "tests/support/fake_system.h"

namespace addkvqs::fuzz {
namespace {

using testing::FakeSystem;
using testing::kFakeDoubleByteAnyTrailCodePage;
using testing::kFakeDoubleByteCodePage;
using testing::kLatin1CodePage;

constexpr std::u16string_view kHistoryPath = u"KVR.HST";
constexpr std::u16string_view kTemporaryPath = u"KVR.~ST";
constexpr std::array<std::uint32_t, 6> kAnsiCodePages = {
    kLatin1CodePage,  kCodePageUtf8,           kCodePageUtf16LE,
    kCodePageUtf16BE, kFakeDoubleByteCodePage, kFakeDoubleByteAnyTrailCodePage};

bool IsDoubleByte(std::uint32_t ansi_code_page) {
  return ansi_code_page == kFakeDoubleByteCodePage ||
         ansi_code_page == kFakeDoubleByteAnyTrailCodePage;
}

// Well-formed UTF-8 by the table of well-formed byte sequences of the
// Unicode standard: a lead byte range and the range of each byte after it.
bool IsWellFormedUtf8(std::string_view bytes) {
  struct Range {
    unsigned low, high;
  };
  struct Row {
    Range lead;
    std::size_t length;
    std::array<Range, 3> next;
  };
  constexpr Range kTail{0x80, 0xBF};
  static constexpr std::array<Row, 9> kRows = {{
      {{0x00, 0x7F}, 1, {}},
      {{0xC2, 0xDF}, 2, {kTail}},
      {{0xE0, 0xE0}, 3, {Range{0xA0, 0xBF}, kTail}},
      {{0xE1, 0xEC}, 3, {kTail, kTail}},
      {{0xED, 0xED}, 3, {Range{0x80, 0x9F}, kTail}},
      {{0xEE, 0xEF}, 3, {kTail, kTail}},
      {{0xF0, 0xF0}, 4, {Range{0x90, 0xBF}, kTail, kTail}},
      {{0xF1, 0xF3}, 4, {kTail, kTail, kTail}},
      {{0xF4, 0xF4}, 4, {Range{0x80, 0x8F}, kTail, kTail}},
  }};
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Row* row = nullptr;
    for (const Row& r : kRows) {
      if (byte(i) >= r.lead.low && byte(i) <= r.lead.high) row = &r;
    }
    if (row == nullptr || i + row->length > bytes.size()) return false;
    for (std::size_t k = 1; k < row->length; ++k) {
      const Range range = row->next[k - 1];
      if (byte(i + k) < range.low || byte(i + k) > range.high) return false;
    }
    i += row->length;
  }
  return true;
}

std::u16string DecodeUtf16Reference(std::string_view bytes, ByteOrder order) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned first = static_cast<unsigned char>(bytes[i]);
    const unsigned second = static_cast<unsigned char>(bytes[i + 1]);
    text += static_cast<char16_t>(order == ByteOrder::kLittleEndian ? first | (second << 8)
                                                                    : (first << 8) | second);
  }
  return text;
}

bool HasLoneSurrogate(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool high = text[i] >= 0xD800 && text[i] <= 0xDBFF;
    const bool low = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
    const bool low_follows = i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    if (low) return true;  // a low one that pairs was skipped below
    if (high && !low_follows) return true;
    if (high) ++i;
  }
  return false;
}

// The codecs against the references and their round trips, on any bytes.
void CheckUtfCodecs(std::string_view bytes) {
  const std::optional<std::u16string> strict = DecodeUtf8Strict(bytes);
  ADDKVQS_FUZZ_REQUIRE(strict.has_value() == IsWellFormedUtf8(bytes));
  const std::u16string replaced = DecodeUtf8Lenient(bytes, InvalidUtf8::kReplace);
  if (strict) {
    ADDKVQS_FUZZ_REQUIRE(!HasLoneSurrogate(*strict));
    ADDKVQS_FUZZ_REQUIRE(EncodeUtf8(*strict, LoneSurrogate::kReplace) == bytes);
    ADDKVQS_FUZZ_REQUIRE(replaced == *strict);
  } else {
    ADDKVQS_FUZZ_REQUIRE(replaced.find(u'\uFFFD') != std::u16string::npos);
  }
  // Stray bytes carried as lone surrogates come back exactly: this is how
  // file names that are not UTF-8 survive.
  const std::u16string escaped = DecodeUtf8Lenient(bytes, InvalidUtf8::kEscape);
  ADDKVQS_FUZZ_REQUIRE(EncodeUtf8(escaped, LoneSurrogate::kUnescape) == bytes);

  const std::string_view whole_units = bytes.substr(0, bytes.size() & ~std::size_t{1});
  for (const ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    const std::u16string units = DecodeUtf16(bytes, order);
    ADDKVQS_FUZZ_REQUIRE(units == DecodeUtf16Reference(bytes, order));
    ADDKVQS_FUZZ_REQUIRE(EncodeUtf16(units, order) == whole_units);
  }
}

template <typename Char>
bool IsLineBreak(Char c) {
  return c == Char('\r') || c == Char('\n');
}

// CR LF, a lone CR and a lone LF each count once.
template <typename Char>
std::size_t CountLineEnds(std::basic_string_view<Char> text) {
  std::size_t ends = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == Char('\n')) ++ends;
    if (text[i] == Char('\r') && (i + 1 == text.size() || text[i + 1] != Char('\n'))) ++ends;
  }
  return ends;
}

// The text with every line end written as CR LF and one added after an
// unended last line: what joining the cut lines must give.
template <typename Char>
std::basic_string<Char> WithCrLfLineEnds(std::basic_string_view<Char> text) {
  std::basic_string<Char> result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsLineBreak(text[i])) {
      result += text[i];
      continue;
    }
    if (text[i] == Char('\r') && i + 1 < text.size() && text[i + 1] == Char('\n')) ++i;
    result += Char('\r');
    result += Char('\n');
  }
  if (!text.empty() && !IsLineBreak(text.back())) {
    result += Char('\r');
    result += Char('\n');
  }
  return result;
}

template <typename Char>
void CheckCut(std::basic_string_view<Char> text, const BasicCutText<Char>& cut) {
  const std::size_t nul = text.find(Char('\0'));
  const std::basic_string_view<Char> before_nul = text.substr(0, nul);
  std::basic_string<Char> joined;
  for (const auto& line : cut.lines) {
    for (const Char c : line) ADDKVQS_FUZZ_REQUIRE(c != Char('\0') && !IsLineBreak(c));
    joined += line;
    joined += Char('\r');
    joined += Char('\n');
  }
  ADDKVQS_FUZZ_REQUIRE(joined == WithCrLfLineEnds(before_nul));
  // The NUL stands in the line after the line ends before it.
  const std::size_t nul_line = nul == text.npos ? 0 : CountLineEnds(before_nul) + 1;
  ADDKVQS_FUZZ_REQUIRE(cut.nul_line == nul_line);
}

template <typename Char>
bool AllLinesEndInCrLf(std::basic_string_view<Char> text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == Char('\r') && (i + 1 == text.size() || text[i + 1] != Char('\n'))) return false;
    if (text[i] == Char('\n') && (i == 0 || text[i - 1] != Char('\r'))) return false;
  }
  return text.empty() || text.back() == Char('\n');
}

// What a load must make of the bytes after the mark, told from the bytes
// alone.
struct LoadExpectation {
  bool fails = false;
  bool has_nul = false;
  bool canonical = false;  // every line ends in CR LF and no byte is left over
};

LoadExpectation ExpectedLoad(std::uint32_t ansi_code_page, TextEncoding encoding,
                             std::string_view after_mark) {
  if (encoding == TextEncoding::kAnsi && ansi_code_page == kCodePageUtf16LE) {
    encoding = TextEncoding::kUtf16LE;
  }
  if (encoding == TextEncoding::kAnsi && ansi_code_page == kCodePageUtf16BE) {
    encoding = TextEncoding::kUtf16BE;
  }
  LoadExpectation expected;
  if (encoding == TextEncoding::kUtf16LE || encoding == TextEncoding::kUtf16BE) {
    const std::u16string units = DecodeUtf16Reference(after_mark, encoding == TextEncoding::kUtf16LE
                                                                      ? ByteOrder::kLittleEndian
                                                                      : ByteOrder::kBigEndian);
    expected.fails = after_mark.size() == 1;
    expected.has_nul = units.find(u'\0') != units.npos;
    expected.canonical = after_mark.size() % 2 == 0 && AllLinesEndInCrLf<char16_t>(units);
    return expected;
  }
  // In UTF-8 and the single-byte stand-in, CR, LF and NUL are the bytes
  // themselves and no other sequence decodes to them; in the double-byte
  // stand-ins NUL is too, and a CR or LF may be taken into a character.
  expected.fails = encoding == TextEncoding::kUtf8 && !IsWellFormedUtf8(after_mark);
  expected.has_nul = after_mark.find('\0') != after_mark.npos;
  expected.canonical = AllLinesEndInCrLf(after_mark);
  return expected;
}

// Appended lines as the merge makes them: the entry prefix and a path that
// holds no line break or NUL, one per LF of the section.
std::vector<std::u16string> LinesToAppend(std::string_view section) {
  std::vector<std::u16string> lines;
  if (section.empty()) return lines;
  FuzzInput input(reinterpret_cast<const std::uint8_t*>(section.data()), section.size());
  lines.emplace_back(u"zf=@");
  while (!input.Empty()) {
    const char16_t c = input.TakeUnit();
    if (c == u'\n') {
      lines.emplace_back(u"zf=@");
    } else if (c != u'\r' && c != u'\0') {
      lines.back() += c;
    }
  }
  return lines;
}

TextEncoding ReloadedEncoding(std::uint32_t ansi_code_page, TextEncoding saved) {
  if (saved != TextEncoding::kAnsi) return saved;
  if (ansi_code_page == kCodePageUtf8) return TextEncoding::kUtf8;
  if (ansi_code_page == kCodePageUtf16LE) return TextEncoding::kUtf16LE;
  if (ansi_code_page == kCodePageUtf16BE) return TextEncoding::kUtf16BE;
  return TextEncoding::kAnsi;
}

bool AnyLoneSurrogate(const std::vector<std::u16string>& lines) {
  for (const auto& line : lines) {
    if (HasLoneSurrogate(line)) return true;
  }
  return false;
}

bool AllAscii(const std::vector<std::u16string>& lines) {
  for (const auto& line : lines) {
    for (const char16_t c : line) {
      if (c >= 0x80) return false;
    }
  }
  return true;
}

// Whether a lead byte of the double-byte stand-ins takes a CR or an LF for
// its second byte where it takes any byte but NUL, as the second one does.
bool LeadByteTakesLineBreak(std::string_view bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC))) continue;
    const char next = bytes[i + 1];
    if (IsLineBreak(next)) return true;
    if (next != '\0') ++i;
  }
  return false;
}

bool AllFitLatin1(const std::vector<std::u16string>& lines) {
  for (const auto& line : lines) {
    for (const char16_t c : line) {
      if (c > 0xFF) return false;
    }
  }
  return true;
}

// Whether the save check must let the history through: refusing a file that
// saves back unchanged would stop every later run.
// A double-byte history keeps its bytes, so whatever it holds must be
// saveable, unless a line break vanishes into a character as it is read.
bool MustBeSaveable(std::uint32_t ansi_code_page, TextEncoding encoding,
                    std::string_view after_mark, const LoadExpectation& expected,
                    const std::vector<std::u16string>& appended) {
  if (expected.has_nul || AnyLoneSurrogate(appended)) return false;
  if (encoding != TextEncoding::kAnsi) return expected.canonical;
  if (IsDoubleByte(ansi_code_page)) {
    return AllAscii(appended) && !(ansi_code_page == kFakeDoubleByteAnyTrailCodePage &&
                                   LeadByteTakesLineBreak(after_mark));
  }
  return ansi_code_page == kLatin1CodePage && AllFitLatin1(appended);
}

// What a save of a double-byte history writes for the loaded lines: the
// bytes whole where their text is its lines each ended by CR LF, else each
// line's bytes as the bytes CR, LF and NUL cut them, then CR LF.
std::string KeptDoubleByteText(const TextCodec& codec, std::string_view after_mark) {
  const std::u16string text = codec.Decode(TextEncoding::kAnsi, after_mark).value_or(u"");
  if (text.find(u'\0') == text.npos && AllLinesEndInCrLf<char16_t>(text)) {
    return std::string(after_mark);
  }
  std::string kept;
  for (const std::string& line : CutByteLines(after_mark).lines) kept += line + "\r\n";
  return kept;
}

// The lines the load must give, cut from the decoded text, with the cut
// checked on its own.
void CheckLoadedLines(FakeSystem& platform, const History& history, std::string_view after_mark) {
  const TextCodec codec(platform.text);
  const std::optional<std::u16string> text = codec.Decode(*history.Loaded().Encoding(), after_mark);
  ADDKVQS_FUZZ_REQUIRE(text.has_value());
  const CutText cut = CutLines(*text);
  CheckCut<char16_t>(*text, cut);
  ADDKVQS_FUZZ_REQUIRE(history.Lines() == cut.lines);
}

// A save that the check lets through must load back as the same lines.
void CheckSaveAndReload(FakeSystem& platform, const History& history, const EncodedHistory& encoded,
                        std::uint32_t ansi_code_page) {
  history.WriteEncoded(kTemporaryPath, encoded);
  const auto saved = platform.files.files.find(std::u16string(kTemporaryPath));
  ADDKVQS_FUZZ_REQUIRE(saved != platform.files.files.end());
  ADDKVQS_FUZZ_REQUIRE(saved->second == std::string(encoded.mark) + std::string(encoded.text));
  History reloaded(platform.files, platform.text, platform.errors);
  reloaded.LoadFromFile(kTemporaryPath);
  ADDKVQS_FUZZ_REQUIRE(reloaded.Lines() == history.Lines());
  ADDKVQS_FUZZ_REQUIRE(reloaded.Loaded().Encoding() ==
                       ReloadedEncoding(ansi_code_page, *history.Loaded().Encoding()));
}

// Another program's change between load and replacement must be seen.
void CheckChangeDetection(FakeSystem& platform, const History& history, std::string file) {
  history.EnsureUnchangedSinceLoad(kHistoryPath, ChangeLook::kSizeTimesAndBytes);
  file.push_back('\n');
  platform.files.files[std::u16string(kHistoryPath)] = file;
  bool refused = false;
  try {
    history.EnsureUnchangedSinceLoad(kHistoryPath, ChangeLook::kSizeTimesAndBytes);
  } catch (const EFileChangedError&) {
    refused = true;
  }
  ADDKVQS_FUZZ_REQUIRE(refused);
}

void CheckHistoryRoundTrip(std::uint32_t ansi_code_page, std::string_view file,
                           const std::vector<std::u16string>& appended) {
  FakeSystem platform(kPosixPathStyle);
  platform.text.ansi_code_page = ansi_code_page;
  // UTF-8 as the POSIX platform converts it, so the round trip sees the
  // same codec the tool uses there.
  platform.text.utf8_lone_surrogates = LoneSurrogate::kUnescape;
  // Only error messages expand paths here; the name as given serves.
  platform.files.expander = [](std::u16string_view, std::u16string_view path) {
    return std::optional<std::u16string>(path);
  };
  platform.files.files[std::u16string(kHistoryPath)] = std::string(file);
  const DetectedEncoding detected = DetectByteOrderMark(file);
  const std::string_view after_mark = file.substr(detected.mark_length);
  const LoadExpectation expected = ExpectedLoad(ansi_code_page, detected.encoding, after_mark);

  History history(platform.files, platform.text, platform.errors);
  bool failed = false;
  try {
    history.LoadFromFile(kHistoryPath);
  } catch (const EEncodingError&) {
    failed = true;
  }
  ADDKVQS_FUZZ_REQUIRE(failed == expected.fails);
  ADDKVQS_FUZZ_REQUIRE(history.Loaded().Encoding() == detected.encoding);
  if (failed) return;
  ADDKVQS_FUZZ_REQUIRE(history.Loaded().Bytes() == file);
  CheckLoadedLines(platform, history, after_mark);

  for (const auto& line : appended) history.Append(line);
  std::optional<EncodedHistory> encoded;
  try {
    encoded = history.EncodeWithoutLoss(kHistoryPath);
  } catch (const EEncodingError&) {
  }
  if (expected.has_nul) ADDKVQS_FUZZ_REQUIRE(!encoded);
  if (MustBeSaveable(ansi_code_page, detected.encoding, after_mark, expected, appended)) {
    ADDKVQS_FUZZ_REQUIRE(encoded.has_value());
  }
  if (encoded) {
    CheckSaveAndReload(platform, history, *encoded, ansi_code_page);
    // A file whose lines all end in CR LF keeps its exact bytes, and the
    // appended lines follow them.
    if (detected.encoding != TextEncoding::kAnsi && expected.canonical) {
      const TextCodec codec(platform.text);
      const std::string tail = codec.Encode(detected.encoding, JoinLines(appended));
      ADDKVQS_FUZZ_REQUIRE(platform.files.files[std::u16string(kTemporaryPath)] ==
                           std::string(file) + tail);
    }
    // A double-byte history keeps every loaded line's bytes.
    if (detected.encoding == TextEncoding::kAnsi && IsDoubleByte(ansi_code_page)) {
      const TextCodec codec(platform.text);
      ADDKVQS_FUZZ_REQUIRE(platform.files.files[std::u16string(kTemporaryPath)] ==
                           KeptDoubleByteText(codec, after_mark) +
                               codec.Encode(TextEncoding::kAnsi, JoinLines(appended)));
    }
  }
  CheckChangeDetection(platform, history, std::string(file));
}

}  // namespace
}  // namespace addkvqs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace addkvqs;
  using namespace addkvqs::fuzz;
  FuzzInput input(data, size);
  const std::uint32_t ansi_code_page = kAnsiCodePages[input.TakeByte() % kAnsiCodePages.size()];
  const std::size_t appended_bytes = input.TakeByte();
  const std::vector<std::u16string> appended =
      LinesToAppend(input.TakeBytesFromEnd(appended_bytes));
  const std::string_view file = input.TakeRest();

  CheckUtfCodecs(file);
  CheckCut(file, CutByteLines(file));
  CheckHistoryRoundTrip(ansi_code_page, file, appended);
  return 0;
}
