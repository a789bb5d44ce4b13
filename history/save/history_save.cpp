#include "history/save/history_save.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "common/error_messages.h"
#include "common/text.h"
#include "history/text/history_file_access.h"
#include "history/text/lines.h"
#include "history/text/pieces.h"
#include "platform/succeeds.h"

namespace addkvqs {
namespace {

// Hands a piece to the file in one write, and what is left once more for
// every write that put something out; a write that fails counts as one that
// put out nothing, which only the first write may do.
void WritePiece(File& file, std::string_view piece) {
  for (std::size_t done = 0, writes = 0; done < piece.size(); ++writes) {
    std::size_t written = 0;
    Succeeds([&] { written = file.Write(piece.data() + done, piece.size() - done); });
    if (written == 0 && writes != 0) throw StreamWriteError();
    done += written;
  }
}

// The first line at which a list of `a` lines and one of `b` lines differ,
// as a line number, or 0 where they are the same; `same(i)` tells whether
// the lines at index `i` of both are.
template <typename Same>
std::size_t FirstDifferentLine(std::size_t a, std::size_t b, Same same) {
  const std::size_t common = std::min(a, b);
  for (std::size_t i = 0; i < common; ++i) {
    if (!same(i)) return i + 1;
  }
  return a == b ? 0 : common + 1;
}

// Whether `bytes` decode through the ANSI code page, a piece at a time, to
// the texts of `parts` one after another.
bool DecodesTo(const TextCodec& codec, std::string_view bytes,
               std::initializer_list<std::u16string_view> parts) {
  std::vector<std::u16string_view> rest(parts);
  std::size_t part = 0;
  const bool every_piece = EveryPieceEndingAfterLineFeed(bytes, [&](std::string_view piece) {
    const std::optional<std::u16string> back = codec.Decode(TextEncoding::kAnsi, piece);
    if (!back) return false;
    for (std::u16string_view text = *back; !text.empty();) {
      while (part < rest.size() && rest[part].empty()) ++part;
      if (part == rest.size()) return false;
      const std::size_t common = std::min(text.size(), rest[part].size());
      if (text.substr(0, common) != rest[part].substr(0, common)) return false;
      text.remove_prefix(common);
      rest[part].remove_prefix(common);
    }
    return true;
  });
  return every_piece && std::all_of(rest.begin(), rest.end(),
                                    [](std::u16string_view left) { return left.empty(); });
}

// The first of the line numbers, where 0 names no line; 0 where none does.
std::size_t FirstLine(std::initializer_list<std::size_t> lines) {
  std::size_t first = 0;
  for (const std::size_t line : lines) {
    if (line != 0 && (first == 0 || line < first)) first = line;
  }
  return first;
}

// The save of the lines of one history in its encoding.
class SaveEncoder {
 public:
  SaveEncoder(FileSystem& files, TextCodec& codec, LoadedLines& loaded,
              const AppendedLines& appended, std::u16string_view history_path)
      : files_(files),
        codec_(codec),
        loaded_(loaded),
        appended_(appended),
        history_path_(history_path),
        encoding_(loaded.SaveEncoding()) {}

  EncodedHistory Encode();

 private:
  // Raises the error of the first of the lines that cannot be saved, where
  // one of them names a line: the one in which the load cut the text at a
  // NUL, or one that would not load back as it is.
  void RaiseAtFirstLine(std::initializer_list<std::size_t> lines) const {
    const std::size_t line = FirstLine(lines);
    if (line == 0) return;
    const std::u16string path = FullPathForMessage(files_, history_path_);
    if (line == loaded_.NulLine()) throw NulCharacterInFile(path, line);
    throw LineCannotBeSaved(path, line);
  }
  EncodedHistory InLoadedBlock(std::string_view text) const {
    return {codec_.ByteOrderMark(encoding_), text, loaded_.Block()};
  }

  // The save that keeps the loaded bytes and converts the appended text.
  EncodedHistory EncodeAppendedText();
  // The same where only the conversion of the whole text tells the lines:
  // the saved text is read back as a whole and checked against every line.
  EncodedHistory EncodeKeptAndReadBack();
  // The first line that the saved text reads back as other than the loaded
  // and appended lines, as a line number, or 0.
  std::size_t FirstLineReadBackOtherwise(std::string_view saved) const;
  // The first appended line with a lone surrogate, as a line number, or 0.
  std::size_t FirstAppendedLineWithLoneSurrogate() const;
  // The first appended line that reads back through the ANSI code page as
  // other than it is, as a line number, or 0; `encoded` is the appended text
  // in it.
  std::size_t FirstAppendedLineReadBackOtherwise(std::string_view encoded) const;
  // Writes the appended lines' bytes at the given place; false when it
  // cannot, and the save must take another way.
  using PutAppended = std::function<bool(char*)>;
  // The save's text placed after the loaded bytes, or in their place, its
  // last `appended_size` bytes put by `put_appended`; empty with a null
  // data pointer where that failed.
  std::string_view PlaceSavedText(std::size_t appended_size, const PutAppended& put_appended);

  // The save by one conversion of all lines joined, checked line by line
  // where the whole does not come back.
  EncodedHistory EncodeWholeText();
  std::vector<std::u16string> AllLines() const;
  // The first line that holds a lone surrogate, as a line number, or 0:
  // UTF-8 cannot hold one at all; UTF-16 would, but a name appended with one
  // came from bytes the name encoding of the system does not define, so the
  // entry would name no file.
  std::size_t FirstLineWithLoneSurrogate(const std::vector<std::u16string>& lines) const;
  // The first line that the ANSI code page does not give back, as a line
  // number, or 0; always 0 in a Unicode form.
  std::size_t FirstCodePageLoss(const std::vector<std::u16string>& lines,
                                std::u16string_view joined, std::string_view encoded);

  FileSystem& files_;
  TextCodec& codec_;
  LoadedLines& loaded_;
  const AppendedLines& appended_;
  std::u16string_view history_path_;
  const TextEncoding encoding_;
};

EncodedHistory SaveEncoder::Encode() {
  switch (HowLoadedLinesAreSaved(codec_, loaded_)) {
    case LoadedLinesSave::kKeptAsRead:
      RaiseAtFirstLine({loaded_.NulLine()});
      if (appended_.AsSavedBytes()) {
        // The text is in place already: the loaded bytes and the appended ones.
        return InLoadedBlock(loaded_.TextAndAfter(appended_.SavedBytesSize()));
      }
      return EncodeAppendedText();
    case LoadedLinesSave::kKeptAndReadBack:
      return EncodeKeptAndReadBack();
    case LoadedLinesSave::kConverted:
      break;
  }
  return EncodeWholeText();
}

EncodedHistory SaveEncoder::EncodeKeptAndReadBack() {
  // The appended text follows a line break, where a character of the code
  // page begins; a line of it that does not come back shows when the whole
  // is read back.
  const std::string appended = codec_.Encode(encoding_, appended_.Text());
  const std::string_view text = PlaceSavedText(appended.size(), [&](char* out) {
    appended.copy(out, appended.size());
    return true;
  });
  RaiseAtFirstLine({loaded_.NulLine(), FirstLineReadBackOtherwise(text)});
  return InLoadedBlock(text);
}

std::size_t SaveEncoder::FirstLineReadBackOtherwise(std::string_view saved) const {
  // Most often the saved text reads back as every line followed by CR LF,
  // which is compared a piece at a time. Where the loaded bytes are kept
  // whole, their decoded text is that already.
  std::u16string joined;
  if (!loaded_.InCrlfForm()) {
    std::u16string scratch;
    for (std::size_t i = 0; i < loaded_.Count(); ++i) {
      joined += loaded_.Line(i, scratch);
      joined += u"\r\n";
    }
  }
  const std::u16string_view loaded_text = loaded_.InCrlfForm() ? loaded_.DecodedText() : joined;
  if (DecodesTo(codec_, saved, {loaded_text, appended_.Text()})) return 0;
  // Else line by line: a line end may read back otherwise and still end the
  // same line (a lead byte that takes the CR after it for its second byte
  // leaves the LF to end the line).
  const CutText back = CutLines(codec_.Decode(encoding_, saved).value_or(u""));
  const std::vector<std::u16string> lines = AllLines();
  return FirstDifferentLine(back.lines.size(), lines.size(),
                            [&](std::size_t i) { return back.lines[i] == lines[i]; });
}

EncodedHistory SaveEncoder::EncodeAppendedText() {
  // The whole text converts as its loaded part and its appended part do,
  // which meet at a line break; the appended part is written straight into
  // its place where it can be.
  const std::u16string_view text = appended_.Text();
  const std::size_t lone_surrogate_line = FirstAppendedLineWithLoneSurrogate();
  if (encoding_ != TextEncoding::kAnsi) {
    RaiseAtFirstLine({lone_surrogate_line});
    return InLoadedBlock(PlaceSavedText(SizeInUnicodeForm(encoding_, text), [&](char* out) {
      PutInUnicodeForm(encoding_, text, out);
      return true;
    }));
  }
  if (lone_surrogate_line == 0) {
    const std::string_view placed = PlaceSavedText(
        text.size(), [&](char* out) { return codec_.EncodeThroughAnsiTableInto(text, out); });
    if (placed.data() != nullptr) return InLoadedBlock(placed);
  }
  const std::string encoded = codec_.Encode(encoding_, text);
  RaiseAtFirstLine({lone_surrogate_line, FirstAppendedLineReadBackOtherwise(encoded)});
  return InLoadedBlock(PlaceSavedText(encoded.size(), [&](char* out) {
    encoded.copy(out, encoded.size());
    return true;
  }));
}

std::size_t SaveEncoder::FirstAppendedLineWithLoneSurrogate() const {
  // Each line ends in CR LF, so a pair never spans two lines: a line holds
  // a lone surrogate exactly where the whole text does.
  if (!HasUnpairedSurrogate(appended_.Text())) return 0;
  std::u16string scratch;
  for (std::size_t i = 0; i < appended_.Count(); ++i) {
    if (HasUnpairedSurrogate(appended_.Line(i, scratch))) return loaded_.Count() + 1 + i;
  }
  return 0;
}

std::size_t SaveEncoder::FirstAppendedLineReadBackOtherwise(std::string_view encoded) const {
  // Through a code page a character may not come back as it went in. The
  // loaded lines are kept as their bytes, so only the appended ones
  // are looked at.
  const std::u16string back = codec_.Decode(TextEncoding::kAnsi, encoded).value_or(u"");
  if (back == appended_.Text()) return 0;
  const CutText cut = CutLines(back);
  std::u16string scratch;
  const std::size_t differs =
      FirstDifferentLine(cut.lines.size(), appended_.Count(),
                         [&](std::size_t i) { return cut.lines[i] == appended_.Line(i, scratch); });
  return differs == 0 ? 0 : loaded_.Count() + differs;
}

std::string_view SaveEncoder::PlaceSavedText(std::size_t appended_size,
                                             const PutAppended& put_appended) {
  if (loaded_.InCrlfForm()) {
    // The loaded text is its lines joined with CR LF: it stays as it is,
    // and the appended lines follow it.
    if (!put_appended(loaded_.SetSpaceAfter(appended_size))) return {};
    return loaded_.TextAndAfter(appended_size);
  }
  // Each loaded line's bytes, then CR LF, after the loaded bytes. Where
  // the lines are spans of the decoded text, the bytes are cut at the bytes
  // CR, LF and NUL; where a conversion takes one of them into a character,
  // the lines may read back otherwise, which the save's check then refuses.
  const std::string line_break = codec_.Encode(encoding_, u"\r\n");
  const std::size_t unit = loaded_.UnitSize();
  std::vector<LineSpan> byte_spans;
  if (loaded_.Units() == LineUnits::kWholeTextOnly) {
    byte_spans = CutBytesIntoSpans(loaded_.Text()).lines;
  }
  const std::vector<LineSpan>& spans =
      loaded_.Units() == LineUnits::kWholeTextOnly ? byte_spans : loaded_.Spans();
  std::size_t old_size = 0;
  for (const LineSpan& span : spans) old_size += span.length * unit + line_break.size();
  char* const start = loaded_.SetSpaceAfter(old_size + appended_size);
  char* out = start;
  // Making that space may have moved the bytes.
  const std::string_view text = loaded_.Text();
  for (const LineSpan& span : spans) {
    out += text.substr(span.begin * unit, span.length * unit).copy(out, span.length * unit);
    out += line_break.copy(out, line_break.size());
  }
  if (!put_appended(out)) return {};
  return loaded_.After(old_size + appended_size);
}

std::vector<std::u16string> SaveEncoder::AllLines() const {
  std::vector<std::u16string> lines;
  lines.reserve(loaded_.Count() + appended_.Count());
  std::u16string scratch;
  for (std::size_t i = 0; i < loaded_.Count(); ++i) lines.emplace_back(loaded_.Line(i, scratch));
  for (std::size_t i = 0; i < appended_.Count(); ++i) {
    lines.emplace_back(appended_.Line(i, scratch));
  }
  return lines;
}

EncodedHistory SaveEncoder::EncodeWholeText() {
  const std::vector<std::u16string> lines = AllLines();
  const std::u16string joined = JoinLines(lines);
  auto encoded = std::make_shared<const std::string>(codec_.Encode(encoding_, joined));
  RaiseAtFirstLine({loaded_.NulLine(), FirstLineWithLoneSurrogate(lines),
                    FirstCodePageLoss(lines, joined, *encoded)});
  const std::string_view text = *encoded;
  return {codec_.ByteOrderMark(encoding_), text, std::move(encoded)};
}

std::size_t SaveEncoder::FirstLineWithLoneSurrogate(
    const std::vector<std::u16string>& lines) const {
  const UnicodeForm* form = FormOf(encoding_);
  const bool utf16 = form && form->unit_size == 2;
  for (std::size_t i = utf16 ? loaded_.Count() : 0; i < lines.size(); ++i) {
    if (HasUnpairedSurrogate(lines[i])) return i + 1;
  }
  return 0;
}

// Through a code page, text may not come back as it went in: a character the
// code page cannot hold is replaced, and bytes it does not map decode to a
// stand-in that encodes to other bytes. Only a text that fails is looked at
// line by line.
std::size_t SaveEncoder::FirstCodePageLoss(const std::vector<std::u16string>& lines,
                                           std::u16string_view joined, std::string_view encoded) {
  if (encoding_ != TextEncoding::kAnsi) return 0;
  std::size_t differs = 0;
  if (!DecodesTo(codec_, encoded, {joined})) {
    const CutText back = CutLines(codec_.Decode(TextEncoding::kAnsi, encoded).value_or(u""));
    differs = FirstDifferentLine(back.lines.size(), lines.size(),
                                 [&](std::size_t i) { return back.lines[i] == lines[i]; });
  }

  if (codec_.EveryAnsiByteRoundTrips()) return differs;
  const auto round_trips = [&](std::string_view bytes) {
    const std::optional<std::u16string> text = codec_.Decode(TextEncoding::kAnsi, bytes);
    return text && codec_.Encode(TextEncoding::kAnsi, *text) == bytes;
  };
  // The load cut the text at its first NUL, whose line is named before any
  // later one: what follows it is never saved. In the code pages that come
  // here (one byte a character, or UTF-8) a NUL is the byte 00 alone.
  const std::string_view loaded_text = loaded_.Text().substr(0, loaded_.Text().find('\0'));
  if (EveryPieceEndingAfterLineFeed(loaded_text, round_trips)) return differs;
  const auto byte_lines = CutByteLines(loaded_text).lines;
  for (std::size_t i = 0; i < byte_lines.size(); ++i) {
    if (!round_trips(byte_lines[i])) return FirstLine({differs, i + 1});
  }
  // The whole differs though no single line does: name the first.
  return 1;
}

}  // namespace

LoadedLinesSave HowLoadedLinesAreSaved(TextCodec& codec, const LoadedLines& loaded) {
  const TextEncoding encoding = loaded.SaveEncoding();
  const LineUnits units = codec.UnitsOf(encoding);
  // Lines kept from an earlier load, where the last one told an encoding but
  // failed to decode, are in the units of another.
  if (loaded.Count() != 0 && units != loaded.Units()) return LoadedLinesSave::kConverted;
  if (units == LineUnits::kWholeTextOnly) {
    // Kept where a load reads the saved bytes through the same conversion:
    // a code page with a mark (65001) has them read back as another
    // encoding, strictly.
    return encoding == TextEncoding::kAnsi && codec.ByteOrderMark(encoding).empty()
               ? LoadedLinesSave::kKeptAndReadBack
               : LoadedLinesSave::kConverted;
  }
  // An ANSI code page that stands for a Unicode form is checked as a whole.
  if (encoding == TextEncoding::kAnsi && units != LineUnits::kSingleByte) {
    return LoadedLinesSave::kConverted;
  }
  // Well-formed UTF-8 and UTF-16 write back as they were read. In a
  // single-byte code page each byte reads as one character on its own, so
  // kept bytes read back as they were read, even a byte that the code page
  // does not map or that would be written back as another.
  return LoadedLinesSave::kKeptAsRead;
}

EncodedHistory EncodeWithoutLoss(FileSystem& files, TextCodec& codec, LoadedLines& loaded,
                                 const AppendedLines& appended, std::u16string_view history_path) {
  return SaveEncoder(files, codec, loaded, appended, history_path).Encode();
}

void WriteEncodedInto(File& file, const EncodedHistory& encoded) {
  WritePiece(file, encoded.mark);
  WritePiece(file, encoded.text);
}

void WriteEncodedFile(FileSystem& files, SystemErrors& errors, std::u16string_view path,
                      const EncodedHistory& encoded, const FileStamp& original) {
  std::unique_ptr<File> file;
  try {
    file = files.CreateAlways(path);
  } catch (const EOSError& error) {
    throw CannotCreateFile(FullPathForMessage(files, path), errors.ErrorText(error.Code()));
  }
  file->TakeAccessOf(original);
  WriteEncodedInto(*file, encoded);
  // A close that fails may have lost what was written.
  try {
    file->Close();
  } catch (const EOSError&) {
    throw StreamWriteError();
  }
}

}  // namespace addkvqs
