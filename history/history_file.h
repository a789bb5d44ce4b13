// The history file as a list of lines with the encoding it was read in:
// loading it from disk and saving it back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/text_encoding.h"
#include "platform/platform.h"

namespace addkvqs {

// The bytes a save writes: the mark, then the text.
struct EncodedHistory {
  std::string_view mark;
  std::string text;
};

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
  // Writes already encoded bytes to a new file.
  void WriteEncoded(std::u16string_view path, const EncodedHistory& encoded) const;

  const std::vector<std::u16string>& Lines() const { return lines_; }
  void Append(std::u16string line) { lines_.push_back(std::move(line)); }
  void Reserve(std::size_t line_count) { lines_.reserve(line_count); }
  std::optional<TextEncoding> Encoding() const { return encoding_; }
  // The bytes the last load read, mark included.
  const std::string& LoadedBytes() const { return loaded_bytes_; }

 private:
  TextEncoding SaveEncoding() const { return encoding_.value_or(TextEncoding::kAnsi); }
  std::u16string FullPathForMessage(std::u16string_view path) const;
  struct FileContent;
  // Opens the file for a load, raising EFOpenError.
  std::unique_ptr<File> OpenForReading(std::u16string_view path) const;
  // One read of the whole file into one buffer of its exact size.
  FileContent ReadWholeFile(std::u16string_view path) const;
  // Whether the open file still holds what the last load read.
  bool HoldsLoadedBytes(File& file) const;

  Platform& platform_;
  TextCodec codec_;
  std::vector<std::u16string> lines_;
  std::optional<TextEncoding> encoding_;
  // What the last load saw, for the checks before a save.
  std::string loaded_bytes_;
  FileStamp loaded_stamp_;
  std::size_t loaded_line_count_ = 0;
  std::size_t nul_line_ = 0;
};

}  // namespace addkvqs
