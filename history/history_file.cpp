#include "history/history_file.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "common/error_messages.h"
#include "common/text.h"
#include "common/utf.h"
#include "history/history_entry.h"
#include "history/lines.h"
#include "history/lossless_check.h"

namespace addkvqs {
namespace {

// The load holds the byte count as a signed 32-bit number.
constexpr std::uint64_t kLargestHistoryFile = 0x7FFFFFFF;

// Hands a piece to the file in one write, and what is left once more for
// every write that put something out.
void WritePiece(File& file, std::string_view piece) {
  if (piece.empty()) return;
  std::size_t done = file.Write(piece.data(), piece.size());
  while (done < piece.size()) {
    const std::size_t written = file.Write(piece.data() + done, piece.size() - done);
    if (written == 0) throw StreamWriteError();
    done += written;
  }
}

// What the room after the loaded bytes grows by beyond doubling.
constexpr std::size_t kMoreRoom = 64 * 1024;

// UTF-16 in the machine's own byte order.
constexpr LineUnits kNativeUnits =
    std::endian::native == std::endian::little ? LineUnits::kUtf16LE : LineUnits::kUtf16BE;

// The lines of a text read unit by unit, in the units' own order.
CutSpans CutLoadedText(LineUnits units, std::string_view text, std::vector<LineSpan> room) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  if (units == kNativeUnits) return CutNativeUnitsIntoSpans(text, std::move(room));
  switch (units) {
    case LineUnits::kUtf16LE:
      return CutIntoSpans(
          text.size() / 2,
          [&](std::size_t i) -> std::uint32_t { return byte(2 * i) | byte(2 * i + 1) << 8; },
          std::move(room));
    case LineUnits::kUtf16BE:
      return CutIntoSpans(
          text.size() / 2,
          [&](std::size_t i) -> std::uint32_t { return byte(2 * i) << 8 | byte(2 * i + 1); },
          std::move(room));
    default:
      // UTF-8 and single-byte code pages: CR, LF and NUL are bytes of their
      // own and stand for nothing else.
      return CutBytesIntoSpans(text, std::move(room));
  }
}

// Room for the spans of a text of `size` bytes, large enough for the lines of
// paths most histories hold; the spans are looked up at random while the
// directory is scanned, so the platform is asked for large pages for them.
std::vector<LineSpan> SpanRoom(Platform& platform, std::size_t size) {
  constexpr std::size_t kShortLine = 32;
  std::vector<LineSpan> room;
  room.reserve(size / kShortLine + 1);
  platform.PreferLargePages(room.data(), room.capacity() * sizeof(LineSpan));
  return room;
}

// UTF-16 bytes in the machine's own order are the code units themselves,
// where they lie on a unit's boundary in memory: then a line is read in
// place.
std::optional<std::u16string_view> AsNativeCodeUnits(LineUnits units, std::string_view bytes) {
  if (units != kNativeUnits ||
      reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(char16_t) != 0) {
    return std::nullopt;
  }
  return std::u16string_view(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
}

// Text without lone surrogates has one form in UTF-8 and in UTF-16, which
// every conversion gives, for the whole text as for each of its lines: its
// size in bytes, and its bytes put into `out`, answering their end.
std::size_t SizeInUnicodeForm(TextEncoding encoding, std::u16string_view text) {
  return encoding == TextEncoding::kUtf8 ? Utf8SizeOfWellFormed(text) : 2 * text.size();
}

char* PutInUnicodeForm(TextEncoding encoding, std::u16string_view text, char* out) {
  switch (encoding) {
    case TextEncoding::kUtf8:
      return EncodeUtf8Into(text, LoneSurrogate::kReplace, out);
    case TextEncoding::kUtf16LE:
    case TextEncoding::kUtf16BE:
      EncodeUtf16Into(
          text,
          encoding == TextEncoding::kUtf16LE ? ByteOrder::kLittleEndian : ByteOrder::kBigEndian,
          out);
      return out + 2 * text.size();
    case TextEncoding::kAnsi:
      break;
  }
  return out;
}

}  // namespace

History::History(Platform& platform) : platform_(platform), codec_(platform) {}

std::u16string History::FullPathForMessage(std::u16string_view path) const {
  FullPathResult full = platform_.ExpandFullPath(path);
  return full.ok ? std::move(full.path) : std::u16string(path);
}

struct History::FileContent {
  ByteBuffer bytes;  // the file's bytes, then room
  std::size_t size = 0;
  FileStamp stamp;
};

std::unique_ptr<File> History::OpenForReading(std::u16string_view path) const {
  try {
    return platform_.OpenExisting(path);
  } catch (const EOSError& error) {
    throw CannotOpenFile(FullPathForMessage(path), platform_.ErrorText(error.Code()));
  }
}

History::FileContent History::ReadWholeFile(std::u16string_view path) const {
  const std::unique_ptr<File> file = OpenForReading(path);
  FileContent content;
  try {
    content.stamp = file->Stamp();
    const std::uint64_t size = file->SizeFromPosition();
    if (size > kLargestHistoryFile) throw FileTooLarge(FullPathForMessage(path));
    content.size = static_cast<std::size_t>(size);
    ByteBuffer& bytes = content.bytes;
    // The room that the appended lines' bytes would first grow into is
    // there from the start: growing the block later could move the loaded
    // bytes to pages of another size, and lines are looked up in them at
    // random while the directory is scanned. Where addresses are 64 bits
    // wide, room that is never written costs no memory; elsewhere address
    // space is scarce, and the block takes the exact size.
    const bool wide_addresses = sizeof(void*) >= 8;
    if (!wide_addresses || !bytes.TryResize(GrownRoom(content.size, content.size, kMoreRoom))) {
      bytes.Resize(content.size);
    }
    platform_.PreferLargePages(bytes.Data(), bytes.Size());
    const std::size_t read = content.size == 0 ? 0 : file->Read(bytes.Data(), content.size);
    if (read != content.size) throw FileReadShort(FullPathForMessage(path));
  } catch (const EOSError& error) {
    throw CannotReadFile(FullPathForMessage(path), platform_.ErrorText(error.Code()));
  }
  return content;
}

void History::LoadFromFile(std::u16string_view path) {
  FileContent content = ReadWholeFile(path);
  loaded_stamp_ = content.stamp;

  const std::string_view bytes = content.bytes.View().substr(0, content.size);
  const DetectedEncoding detected = DetectByteOrderMark(bytes);
  encoding_ = detected.encoding;
  const std::string_view text = bytes.substr(detected.mark_length);
  const LineUnits units = codec_.UnitsOf(detected.encoding);
  std::u16string decoded;
  CutSpans cut;
  if (units == LineUnits::kWholeTextOnly) {
    std::optional<std::u16string> whole = codec_.Decode(detected.encoding, text);
    if (!whole) throw NoMappingForUnicodeCharacter();
    decoded = std::move(*whole);
    cut = CutIntoSpans(
        decoded.size(), [&](std::size_t i) -> std::uint32_t { return decoded[i]; },
        SpanRoom(platform_, decoded.size()));
  } else {
    if (!codec_.CanDecode(units, text)) throw NoMappingForUnicodeCharacter();
    cut = CutLoadedText(units, text, SpanRoom(platform_, text.size()));
    // A last odd byte of UTF-16 is no part of the text: the loaded bytes
    // would not be saved as they are.
    if (TextCodec::UnitSize(units) == 2 && text.size() % 2 != 0) {
      cut.every_line_ends_with_crlf = false;
    }
  }

  loaded_ = std::move(content.bytes);
  loaded_size_ = content.size;
  mark_length_ = detected.mark_length;
  units_ = units;
  decoded_ = std::move(decoded);
  loaded_lines_ = std::move(cut.lines);
  nul_line_ = cut.nul_line;
  loaded_in_crlf_form_ = cut.every_line_ends_with_crlf;
  appended_.Clear();
  appended_lines_.Clear();
  appended_bytes_ = 0;
  appended_as_saved_bytes_ = CanKeepAppendedAsSavedBytes();
  whole_text_.clear();
}

std::u16string_view History::Line(std::size_t index, std::u16string& scratch) const {
  const std::size_t unit = TextCodec::UnitSize(units_);
  if (index >= loaded_lines_.size()) {
    const LineSpan span = appended_lines_[index - loaded_lines_.size()];
    if (!appended_as_saved_bytes_) return appended_.View().substr(span.begin, span.length);
    return LineOfUnits(AppendedSavedBytes().substr(span.begin * unit, span.length * unit), scratch);
  }
  const LineSpan span = loaded_lines_[index];
  if (units_ == LineUnits::kWholeTextOnly) {
    return std::u16string_view(decoded_).substr(span.begin, span.length);
  }
  return LineOfUnits(LoadedText().substr(span.begin * unit, span.length * unit), scratch);
}

std::u16string_view History::LineOfUnits(std::string_view bytes, std::u16string& scratch) const {
  if (const std::optional<std::u16string_view> units = AsNativeCodeUnits(units_, bytes)) {
    return *units;
  }
  codec_.DecodeLine(units_, bytes, scratch);
  return scratch;
}

const void* History::LoadedLineStart(std::size_t index) const {
  const LineSpan span = loaded_lines_[index];
  if (units_ == LineUnits::kWholeTextOnly) return decoded_.data() + span.begin;
  return LoadedText().data() + span.begin * TextCodec::UnitSize(units_);
}

std::vector<std::u16string> History::Lines() const {
  std::vector<std::u16string> lines;
  lines.reserve(LineCount());
  std::u16string scratch;
  for (std::size_t i = 0; i < LineCount(); ++i) lines.emplace_back(Line(i, scratch));
  return lines;
}

void History::AppendPieces(std::u16string_view first, std::u16string_view second) {
  if (appended_as_saved_bytes_) {
    if (AppendSavedBytes(first, second)) return;
    KeepAppendedAsText();
  }
  // Positions within the appended text are held in 32 bits.
  const std::size_t length = first.size() + second.size();
  if (appended_.Size() + length + 2 > UINT32_MAX) {
    throw std::length_error("the appended lines exceed 4 Gi code units");
  }
  appended_lines_.PushBack(
      {static_cast<std::uint32_t>(appended_.Size()), static_cast<std::uint32_t>(length)},
      platform_);
  appended_.MakeRoomFor(length + 2, platform_);
  appended_.Append(first);
  appended_.Append(second);
  appended_.Append(u"\r\n");
}

bool History::CanKeepAppendedAsSavedBytes() const {
  // The save then writes the loaded bytes as they are, and the appended
  // lines' bytes right after them.
  return encoding_.has_value() && loaded_in_crlf_form_ && KeepsLoadedBytes(SaveEncoding());
}

bool History::AppendSavedBytes(std::u16string_view first, std::u16string_view second) {
  // The save keeps the loaded bytes, so the text is UTF-8 or UTF-16, whose
  // form each line has on its own as within the whole text where it holds
  // no lone surrogate, or of a single-byte code page, whose table takes it
  // character by character.
  const TextEncoding encoding = SaveEncoding();
  const bool single_byte = units_ == LineUnits::kSingleByte;
  if (!single_byte && (HasUnpairedSurrogate(first) || HasUnpairedSurrogate(second))) return false;
  constexpr std::u16string_view kLineBreak = u"\r\n";
  const auto size_of = [&](std::u16string_view text) {
    return single_byte ? text.size() : SizeInUnicodeForm(encoding, text);
  };
  const std::size_t size = size_of(first) + size_of(second) + size_of(kLineBreak);
  // Positions are held in 32 bits, in units.
  const std::size_t unit = TextCodec::UnitSize(units_);
  if ((appended_bytes_ + size) / unit > UINT32_MAX) {
    throw std::length_error("the appended lines exceed 4 Gi units");
  }
  MakeRoomForSavedBytes(size);
  char* out = loaded_.Data() + loaded_size_ + appended_bytes_;
  for (const std::u16string_view piece : {first, second, kLineBreak}) {
    if (!single_byte) {
      out = PutInUnicodeForm(encoding, piece, out);
    } else if (codec_.EncodeThroughAnsiTableInto(piece, out)) {
      out += piece.size();
    } else {
      return false;
    }
  }
  appended_lines_.PushBack({static_cast<std::uint32_t>(appended_bytes_ / unit),
                            static_cast<std::uint32_t>(size / unit - kLineBreak.size())},
                           platform_);
  appended_bytes_ += size;
  return true;
}

void History::MakeRoomForSavedBytes(std::size_t more) {
  const std::size_t needed = loaded_size_ + appended_bytes_ + more;
  if (needed <= loaded_.Size()) return;
  // A large block grows where it lies, without a copy.
  loaded_.Resize(GrownRoom(needed, loaded_.Size(), kMoreRoom));
  platform_.PreferLargePages(loaded_.Data(), loaded_.Size());
}

void History::KeepAppendedAsText() {
  std::vector<LineSpan> spans(appended_lines_.Data(),
                              appended_lines_.Data() + appended_lines_.Size());
  const std::size_t unit = TextCodec::UnitSize(units_);
  const std::string_view bytes = AppendedSavedBytes();
  appended_as_saved_bytes_ = false;
  appended_lines_.Clear();
  appended_.Clear();
  std::u16string scratch;
  for (const LineSpan& span : spans) {
    AppendPieces(LineOfUnits(bytes.substr(span.begin * unit, span.length * unit), scratch), {});
  }
  appended_bytes_ = 0;
}

void History::Append(std::u16string_view line) {
  AppendPieces(line, {});
}

void History::AppendEntry(std::u16string_view path) {
  AppendPieces(kEntryPrefix, path);
}

bool History::KeepsLoadedBytes(TextEncoding encoding) const {
  const LineUnits units = codec_.UnitsOf(encoding);
  if (units == LineUnits::kWholeTextOnly) return false;
  if (!loaded_lines_.empty() && (encoding != encoding_ || units != units_)) return false;
  // An ANSI code page that stands for a Unicode form is checked as a whole.
  if (encoding == TextEncoding::kAnsi && units != LineUnits::kSingleByte) return false;
  // Well-formed UTF-8 and UTF-16 write back as they were read; a single-byte
  // code page where every byte does.
  return units != LineUnits::kSingleByte || codec_.EveryAnsiByteRoundTrips();
}

std::size_t History::FirstAppendedLineWithLoneSurrogate() const {
  // Each line ends in CR LF, so a pair never spans two lines: a line holds
  // a lone surrogate exactly where the whole text does.
  if (!HasUnpairedSurrogate(appended_.View())) return 0;
  for (std::size_t i = 0; i < appended_lines_.Size(); ++i) {
    const LineSpan span = appended_lines_[i];
    if (HasUnpairedSurrogate(appended_.View().substr(span.begin, span.length))) {
      return loaded_lines_.size() + 1 + i;
    }
  }
  return 0;
}

std::size_t History::FirstLossyAppendedLine(std::string_view encoded) const {
  const std::size_t lossy = FirstAppendedLineWithLoneSurrogate();
  // Through a code page a character may not come back as it went in. The
  // loaded lines come back (every byte does), so only the appended ones
  // are looked at.
  const std::optional<std::u16string> back = codec_.Decode(TextEncoding::kAnsi, encoded);
  if (back.value_or(u"") == appended_.View()) return lossy;
  const CutText cut = CutLines(back.value_or(u""));
  std::u16string scratch;
  const std::size_t common = std::min(cut.lines.size(), appended_lines_.Size());
  std::size_t differs = common + 1;
  for (std::size_t i = 0; i < common; ++i) {
    if (cut.lines[i] != Line(loaded_lines_.size() + i, scratch)) {
      differs = i + 1;
      break;
    }
  }
  if (cut.lines.size() == appended_lines_.Size() && differs == common + 1) return lossy;
  const std::size_t line = loaded_lines_.size() + differs;
  return lossy == 0 ? line : std::min(lossy, line);
}

std::string_view History::PlaceSavedText(TextEncoding encoding, std::size_t appended_size,
                                         const PutAppended& put_appended) const {
  if (loaded_in_crlf_form_) {
    // The loaded text is its lines joined with CR LF: it stays as it is,
    // and the appended lines follow it.
    loaded_.Resize(loaded_size_ + appended_size);
    if (!put_appended(loaded_.Data() + loaded_size_)) return {};
    return std::string_view(loaded_.Data(), loaded_.Size()).substr(mark_length_);
  }
  // Each loaded line's bytes, then CR LF, after the loaded bytes.
  const std::string line_break = codec_.Encode(encoding, u"\r\n");
  const std::size_t unit = TextCodec::UnitSize(units_);
  std::size_t old_size = 0;
  for (const LineSpan& span : loaded_lines_) old_size += span.length * unit + line_break.size();
  loaded_.Resize(loaded_size_ + old_size + appended_size);
  const std::string_view text = LoadedText();
  char* out = loaded_.Data() + loaded_size_;
  for (const LineSpan& span : loaded_lines_) {
    out += text.substr(span.begin * unit, span.length * unit).copy(out, span.length * unit);
    out += line_break.copy(out, line_break.size());
  }
  if (!put_appended(out)) return {};
  return std::string_view(loaded_.Data(), loaded_.Size()).substr(loaded_size_);
}

EncodedHistory History::EncodeWithoutLoss(std::u16string_view history_path) const {
  const TextEncoding encoding = SaveEncoding();
  if (!KeepsLoadedBytes(encoding)) return EncodeWholeText(history_path);
  if (nul_line_ != 0) throw NulCharacterInFile(FullPathForMessage(history_path), nul_line_);
  const std::string_view mark = codec_.ByteOrderMark(encoding);
  if (appended_as_saved_bytes_) {
    // The text is in place already: the loaded bytes and the appended ones.
    return {mark,
            std::string_view(loaded_.Data(), loaded_size_ + appended_bytes_).substr(mark_length_)};
  }
  // The whole text converts as its loaded part and its appended part do,
  // which meet at a line break; the appended part is written straight into
  // its place where it can be.
  const std::size_t lone_surrogate_line = FirstAppendedLineWithLoneSurrogate();
  if (encoding != TextEncoding::kAnsi) {
    if (lone_surrogate_line != 0)
      throw LineCannotBeSaved(FullPathForMessage(history_path), lone_surrogate_line);
    return {mark,
            PlaceSavedText(encoding, SizeInUnicodeForm(encoding, appended_.View()), [&](char* out) {
              PutInUnicodeForm(encoding, appended_.View(), out);
              return true;
            })};
  }
  if (lone_surrogate_line == 0) {
    const std::string_view text = PlaceSavedText(encoding, appended_.Size(), [&](char* out) {
      return codec_.EncodeThroughAnsiTableInto(appended_.View(), out);
    });
    if (text.data() != nullptr) return {mark, text};
  }
  const std::string appended = codec_.Encode(encoding, appended_.View());
  if (const std::size_t lossy = FirstLossyAppendedLine(appended)) {
    throw LineCannotBeSaved(FullPathForMessage(history_path), lossy);
  }
  return {mark, PlaceSavedText(encoding, appended.size(), [&](char* out) {
            appended.copy(out, appended.size());
            return true;
          })};
}

EncodedHistory History::EncodeWholeText(std::u16string_view history_path) const {
  const TextEncoding encoding = SaveEncoding();
  const std::vector<std::u16string> lines = Lines();
  const std::u16string text = JoinLines(lines);
  whole_text_ = codec_.Encode(encoding, text);
  const SaveCheckInput input{codec_,    encoding,     lines, loaded_lines_.size(),
                             nul_line_, LoadedText(), text,  whole_text_};
  if (const auto lossy = FindFirstLossyLine(input)) {
    if (lossy->at_nul) throw NulCharacterInFile(FullPathForMessage(history_path), lossy->line);
    throw LineCannotBeSaved(FullPathForMessage(history_path), lossy->line);
  }
  return {codec_.ByteOrderMark(encoding), whole_text_};
}

bool History::HoldsLoadedStamp(File& file) const {
  return file.Stamp() == loaded_stamp_ && file.SizeFromPosition() == LoadedBytes().size();
}

bool History::HoldsLoadedBytes(File& file) const {
  const std::string_view loaded = LoadedBytes();
  if (!HoldsLoadedStamp(file)) return false;
  // Compared piece by piece, so that the file is not held twice.
  constexpr std::size_t kPiece = 1 << 20;
  std::string piece(std::min(kPiece, loaded.size()), '\0');
  for (std::size_t done = 0; done < loaded.size();) {
    const std::size_t want = std::min(piece.size(), loaded.size() - done);
    const std::size_t got = file.Read(piece.data(), want);
    if (got == 0 || std::string_view(piece).substr(0, got) != loaded.substr(done, got)) {
      return false;
    }
    done += got;
  }
  return true;
}

void History::EnsureFileHolds(std::u16string_view path, bool (History::*holds)(File&) const) const {
  // A file that cannot be read again fails with what went wrong.
  const std::unique_ptr<File> file = OpenForReading(path);
  bool unchanged;
  try {
    unchanged = (this->*holds)(*file);
  } catch (const EOSError& error) {
    throw CannotReadFile(FullPathForMessage(path), platform_.ErrorText(error.Code()));
  }
  if (!unchanged) throw HistoryFileChanged(FullPathForMessage(path));
}

void History::EnsureUnchangedSinceLoad(std::u16string_view path) const {
  EnsureFileHolds(path, &History::HoldsLoadedBytes);
}

void History::EnsureStampUnchangedSinceLoad(std::u16string_view path) const {
  EnsureFileHolds(path, &History::HoldsLoadedStamp);
}

void WriteEncodedInto(File& file, const EncodedHistory& encoded) {
  WritePiece(file, encoded.mark);
  WritePiece(file, encoded.text);
}

void History::WriteEncoded(std::u16string_view path, const EncodedHistory& encoded) const {
  std::unique_ptr<File> file;
  try {
    file = platform_.CreateAlways(path);
  } catch (const EOSError& error) {
    throw CannotCreateFile(FullPathForMessage(path), platform_.ErrorText(error.Code()));
  }
  WriteEncodedInto(*file, encoded);
  // A close that fails may have lost what was written.
  try {
    file->Close();
  } catch (const EOSError&) {
    throw StreamWriteError();
  }
}

}  // namespace addkvqs
