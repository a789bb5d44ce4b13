// The history file as a list of lines with the encoding it was read in:
// the lines loaded, the lines appended, the save of both and the check that
// the file did not change meanwhile, each a piece of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "history/save/change_check.h"
#include "history/save/history_save.h"
#include "history/text/appended_lines.h"
#include "history/text/loaded_lines.h"
#include "history/text/text_encoding.h"
#include "platform/file_system.h"
#include "platform/system_errors.h"
#include "platform/text_services.h"

namespace addkvqs {

class History {
 public:
  // Raises EEncodingError "Invalid code page" when the ANSI code page cannot
  // be used.
  History(FileSystem& files, TextServices& text, SystemErrors& errors)
      : files_(files),
        errors_(errors),
        codec_(text),
        loaded_(files, errors, codec_),
        appended_(codec_, loaded_) {}
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  // Puts the lines of the file in place of the lines held and sets the
  // encoding found. Raises EFOpenError, EReadError or EEncodingError.
  void LoadFromFile(std::u16string_view path);
  // The bytes a save writes (see EncodeWithoutLoss in history_save.h).
  EncodedHistory EncodeWithoutLoss(std::u16string_view history_path);
  // Raises EFileChangedError when the file at `path` no longer holds what
  // the last load read, as far as `look` compares (see change_check.h).
  void EnsureUnchangedSinceLoad(std::u16string_view path, ChangeLook look) const;
  // Writes already encoded bytes to a new file, which takes over the owner
  // and the permission bits of the file loaded.
  void WriteEncoded(std::u16string_view path, const EncodedHistory& encoded) const;

  std::size_t LineCount() const { return loaded_.Count() + appended_.Count(); }
  // The line at `index`; `scratch` holds it where it has to be decoded.
  std::u16string_view Line(std::size_t index, std::u16string& scratch) const;
  // A copy of every line, for checks and tests.
  std::vector<std::u16string> Lines() const;
  void Append(std::u16string_view line) { appended_.Append(line, {}); }
  // Appends the history entry naming `path`.
  void AppendEntry(std::u16string_view path);
  // The lines the last load read, with their bytes and encoding.
  const LoadedLines& Loaded() const { return loaded_; }

 private:
  // Each piece refers to those declared before it.
  FileSystem& files_;
  SystemErrors& errors_;
  TextCodec codec_;
  LoadedLines loaded_;
  AppendedLines appended_;
};

}  // namespace addkvqs
