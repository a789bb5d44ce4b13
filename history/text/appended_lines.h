// The lines appended to a loaded history, in one of two forms: the bytes a
// save writes for them, right after the loaded bytes, or UTF-16 text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "history/text/growing_array.h"
#include "history/text/line_spans.h"
#include "history/text/loaded_lines.h"
#include "history/text/text_encoding.h"

namespace addkvqs {

// As saved bytes, each line is followed by CR LF in the same form and its
// span counts the loaded text's units; that form is kept while the save
// keeps the loaded bytes as they are and each line converts on its own
// exactly as within the whole text. From the first line that would not,
// every line is UTF-16 text followed by CR LF, with spans in its code units.
class AppendedLines {
 public:
  AppendedLines(TextCodec& codec, LoadedLines& loaded) : codec_(codec), loaded_(loaded) {}

  // Drops every line; they are then kept as saved bytes from the first one
  // where `as_saved_bytes`.
  void Clear(bool as_saved_bytes);
  // Appends the line made of the two pieces.
  void Append(std::u16string_view first, std::u16string_view second);

  std::size_t Count() const { return spans_.Size(); }
  // The line at `index`; `scratch` holds it where it has to be decoded.
  std::u16string_view Line(std::size_t index, std::u16string& scratch) const;
  // Whether the lines are the SavedBytesSize() bytes after the loaded ones.
  bool AsSavedBytes() const { return as_saved_bytes_; }
  std::size_t SavedBytesSize() const { return saved_bytes_; }
  // Where the lines are text: all of it.
  std::u16string_view Text() const { return std::u16string_view(text_.Data(), text_.Size()); }

 private:
  // Puts the line made of the pieces, in the bytes a save writes for it,
  // after the appended bytes; false, with nothing added, where they would
  // not be what a conversion of the whole text gives for it.
  bool AppendSavedBytes(std::u16string_view first, std::u16string_view second);
  void AppendText(std::u16string_view first, std::u16string_view second);
  // Turns the lines kept as saved bytes into text, where every later line
  // goes too.
  void KeepAsText();

  TextCodec& codec_;
  LoadedLines& loaded_;
  bool as_saved_bytes_ = false;
  std::size_t saved_bytes_ = 0;
  GrowingArray<char16_t> text_;  // where the lines are text: its code units
  GrowingArray<LineSpan> spans_;
};

}  // namespace addkvqs
