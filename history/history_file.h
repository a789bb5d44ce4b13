// The history file as a list of lines with the encoding it was read in:
// loading it from disk and saving it back.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/byte_buffer.h"
#include "history/growing_array.h"
#include "history/line_spans.h"
#include "history/text_encoding.h"
#include "history/unit_text.h"
#include "platform/platform.h"

namespace addkvqs {

// The bytes a save writes: the mark, then the text. The text is held by the
// history until its next load or save.
struct EncodedHistory {
  std::string_view mark;
  std::string_view text;
};

// Writes the mark, then the text, each in one write where the file takes it
// whole; raises EWriteError.
void WriteEncodedInto(File& file, const EncodedHistory& encoded);

// The lines are held as spans: the loaded ones of the bytes read, in the
// encoding's own units where each line decodes on its own as within the
// whole text (else of the whole decoded text). The appended ones are spans
// of the bytes a save writes for them, right after the loaded bytes, where
// the save keeps the loaded bytes as they are and each appended line
// converts on its own exactly as within the whole text; else, from the
// first line that would not, of one UTF-16 text of their own.
class History {
 public:
  // Raises EEncodingError "Invalid code page" when the ANSI code page cannot
  // be used.
  explicit History(Platform& platform);

  // Puts the lines of the file in place of the lines held and sets the
  // encoding found. Raises EFOpenError, EReadError or EEncodingError.
  void LoadFromFile(std::u16string_view path);
  // The bytes a save writes, after making sure that every line would load
  // back as it is held and that nothing loaded is dropped; raises
  // EEncodingError naming `history_path` and the first line that would not.
  EncodedHistory EncodeWithoutLoss(std::u16string_view history_path) const;
  // Raises EFileChangedError when the file at `path` no longer holds what
  // the last load read: its size, last write time or bytes differ.
  // Replacing it then would lose what another program wrote. A file that
  // cannot be read again fails as a load would.
  void EnsureUnchangedSinceLoad(std::u16string_view path) const;
  // The same from the size and the times alone (the last write and, where
  // the system tells it, the last change): cheap enough for the moment
  // right before the replacement, once the bytes were compared.
  void EnsureStampUnchangedSinceLoad(std::u16string_view path) const;
  // Writes already encoded bytes to a new file.
  void WriteEncoded(std::u16string_view path, const EncodedHistory& encoded) const;

  std::size_t LineCount() const { return loaded_lines_.size() + appended_lines_.Size(); }
  // The line at `index`; `scratch` holds it where it has to be decoded.
  std::u16string_view Line(std::size_t index, std::u16string& scratch) const;
  // The lines loaded, the first of all lines: where each lies, and where
  // in memory its units begin.
  std::size_t LoadedLineCount() const { return loaded_lines_.size(); }
  const LineSpan& LoadedSpan(std::size_t index) const { return loaded_lines_[index]; }
  const void* LoadedLineStart(std::size_t index) const;
  // A copy of every line, for checks and tests.
  std::vector<std::u16string> Lines() const;
  void Append(std::u16string_view line);
  // Appends the history entry naming `path`.
  void AppendEntry(std::u16string_view path);
  std::optional<TextEncoding> Encoding() const { return encoding_; }
  // The bytes the last load read, mark included.
  std::string_view LoadedBytes() const { return std::string_view(loaded_.Data(), loaded_size_); }

 private:
  TextEncoding SaveEncoding() const { return encoding_.value_or(TextEncoding::kAnsi); }
  std::string_view LoadedText() const { return LoadedBytes().substr(mark_length_); }
  std::u16string FullPathForMessage(std::u16string_view path) const;
  struct FileContent;
  // Opens the file for a load, raising EFOpenError.
  std::unique_ptr<File> OpenForReading(std::u16string_view path) const;
  // One read of the whole file's exact size into one buffer, which has
  // room after it for the bytes of appended lines.
  FileContent ReadWholeFile(std::u16string_view path) const;
  // Whether the open file still holds what the last load read.
  bool HoldsLoadedStamp(File& file) const;
  bool HoldsLoadedBytes(File& file) const;
  // Raises EFileChangedError where `holds` says the file at `path` does not
  // hold what was loaded.
  void EnsureFileHolds(std::u16string_view path, bool (History::*holds)(File&) const) const;
  void AppendPieces(std::u16string_view first, std::u16string_view second);
  // The line of `bytes` in the loaded text's units; `scratch` holds it where
  // it has to be decoded.
  std::u16string_view LineOfUnits(std::string_view bytes, std::u16string& scratch) const;

  // Whether the appended lines can be kept as the bytes a save writes for
  // them from the first one on.
  bool CanKeepAppendedAsSavedBytes() const;
  // Puts the line made of the pieces, in the bytes a save writes for it,
  // after the appended bytes; false, with nothing added, where they would
  // not be what a conversion of the whole text gives for it.
  bool AppendSavedBytes(std::u16string_view first, std::u16string_view second);
  void MakeRoomForSavedBytes(std::size_t more);
  std::string_view AppendedSavedBytes() const {
    return std::string_view(loaded_.Data() + loaded_size_, appended_bytes_);
  }
  // Turns the appended lines kept as saved bytes into UTF-16 text, where
  // every later line goes too.
  void KeepAppendedAsText();

  // Whether a save can keep the loaded lines' bytes as they are and convert
  // only the appended lines.
  bool KeepsLoadedBytes(TextEncoding encoding) const;
  // The first appended line with a lone surrogate, as a line number, or 0.
  std::size_t FirstAppendedLineWithLoneSurrogate() const;
  // The first appended line that would not read back through the ANSI code
  // page, as a line number, or 0; `encoded` is the appended text in it.
  std::size_t FirstLossyAppendedLine(std::string_view encoded) const;
  // Writes the appended lines' bytes at the given place; false when it
  // cannot, and the save must take another way.
  using PutAppended = std::function<bool(char*)>;
  // The save's text placed after the loaded bytes, or in their place, its
  // last `appended_size` bytes put by `put_appended`; empty with a null
  // data pointer where that failed.
  std::string_view PlaceSavedText(TextEncoding encoding, std::size_t appended_size,
                                  const PutAppended& put_appended) const;
  // The save by one conversion of all lines joined.
  EncodedHistory EncodeWholeText(std::u16string_view history_path) const;

  Platform& platform_;
  TextCodec codec_;
  std::optional<TextEncoding> encoding_;
  // The bytes the last load read, mark included, in the first
  // `loaded_size_` bytes; the room after them takes the text of a save.
  mutable ByteBuffer loaded_;
  std::size_t loaded_size_ = 0;
  std::size_t mark_length_ = 0;
  FileStamp loaded_stamp_;
  // What the loaded lines are spans of: units of the loaded text, or code
  // units of `decoded_`, the whole text decoded.
  LineUnits units_ = LineUnits::kUtf8;
  std::u16string decoded_;
  std::vector<LineSpan> loaded_lines_;
  std::size_t nul_line_ = 0;
  bool loaded_in_crlf_form_ = true;
  // Whether the appended lines are the `appended_bytes_` bytes after the
  // loaded ones in `loaded_`, each followed by CR LF in the same form, with
  // spans in the loaded text's units; else every appended line is in
  // `appended_` followed by CR LF, with spans in its code units.
  bool appended_as_saved_bytes_ = false;
  std::size_t appended_bytes_ = 0;
  UnitText appended_;
  GrowingArray<LineSpan> appended_lines_;
  // The text of a save that is not placed in `loaded_`.
  mutable std::string whole_text_;
};

}  // namespace addkvqs
