// The history file as the last load read it: its bytes, the encoding its
// byte-order mark tells, and its lines as spans of its text.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/text/byte_buffer.h"
#include "history/text/line_spans.h"
#include "history/text/text_encoding.h"
#include "platform/file_system.h"
#include "platform/system_errors.h"

namespace addkvqs {

// The lines are spans of the bytes read, in the encoding's own units where
// each line decodes on its own as within the whole text, else of the whole
// text decoded. The block that holds the bytes has space after them, where
// the appended lines and a save put their bytes, so that the loaded bytes
// and those after them are written as one piece.
class LoadedLines {
 public:
  LoadedLines(FileSystem& files, SystemErrors& errors, TextCodec& codec)
      : files_(files), errors_(errors), codec_(codec) {}

  // Puts the lines of the file in place of the lines held. Raises
  // EFOpenError, EReadError or EEncodingError.
  void Load(std::u16string_view path);

  std::size_t Count() const { return spans_.size(); }
  // The line at `index`; `scratch` holds it where it has to be decoded.
  std::u16string_view Line(std::size_t index, std::u16string& scratch) const;
  // The line of `bytes` in the loaded text's units; `scratch` holds it
  // where it has to be decoded.
  std::u16string_view LineOfUnits(std::string_view bytes, std::u16string& scratch) const;
  // Where line `index` lies.
  const LineSpan& Span(std::size_t index) const { return spans_[index]; }
  const std::vector<LineSpan>& Spans() const { return spans_; }
  // The line whose span begins at unit `begin`, found without its span:
  // it runs to the first unit that ends a line. `scratch` holds it where it
  // has to be decoded.
  std::u16string_view LineBeginningAt(std::size_t begin, std::u16string& scratch) const;
  // Where in memory the units from `begin` on lie.
  const void* UnitsAt(std::size_t begin) const;

  // The encoding the mark told, ANSI for a file without one; none before
  // the first load that read the file.
  std::optional<TextEncoding> Encoding() const { return encoding_; }
  TextEncoding SaveEncoding() const { return encoding_.value_or(TextEncoding::kAnsi); }
  LineUnits Units() const { return units_; }
  std::size_t UnitSize() const { return TextCodec::UnitSize(units_); }
  // The whole text decoded, where only that tells the lines
  // (LineUnits::kWholeTextOnly); empty otherwise.
  std::u16string_view DecodedText() const { return decoded_; }
  // 0, or the line in which the text was cut at its first NUL (1-based).
  std::size_t NulLine() const { return nul_line_; }
  // Whether the text is exactly its lines, each followed by CR LF.
  bool InCrlfForm() const { return in_crlf_form_; }
  const FileStamp& Stamp() const { return stamp_; }

  // The bytes read, mark included, and the text after the mark.
  std::string_view Bytes() const { return std::string_view(block_->Data(), size_); }
  std::string_view Text() const { return Bytes().substr(mark_length_); }
  // The text, then the first `after` bytes after the loaded ones.
  std::string_view TextAndAfter(std::size_t after) const {
    return std::string_view(block_->Data() + mark_length_, size_ - mark_length_ + after);
  }
  // The first `size` bytes after the loaded ones.
  std::string_view After(std::size_t size) const {
    return std::string_view(block_->Data() + size_, size);
  }
  // The space after the loaded bytes, grown to hold at least `size` bytes
  // as a growing block grows.
  char* GrowSpaceAfter(std::size_t size);
  // The space after the loaded bytes, of exactly `size` bytes.
  char* SetSpaceAfter(std::size_t size);
  // The block that holds the bytes, for a writer that outlives the next
  // change of that space: a change makes the lines a block of their own.
  std::shared_ptr<const ByteBuffer> Block() const { return block_; }

 private:
  // The start of the space after the loaded bytes, in a block that no one
  // else holds.
  char* OwnBlock();
  // The first unit from `begin` on that ends a line, or the end of the text.
  std::size_t LineEnd(std::size_t begin) const;
  // The line of `length` units from unit `begin`; `scratch` holds it where
  // it has to be decoded.
  std::u16string_view LineOfSpan(std::size_t begin, std::size_t length,
                                 std::u16string& scratch) const;

  FileSystem& files_;
  SystemErrors& errors_;
  TextCodec& codec_;
  std::shared_ptr<ByteBuffer> block_ = std::make_shared<ByteBuffer>();
  std::size_t size_ = 0;
  std::size_t mark_length_ = 0;
  std::optional<TextEncoding> encoding_;
  FileStamp stamp_;
  // What the spans count: units of the loaded text, or code units of
  // `decoded_`, the whole text decoded.
  LineUnits units_ = LineUnits::kUtf8;
  std::u16string decoded_;
  std::vector<LineSpan> spans_;
  std::size_t nul_line_ = 0;
  bool in_crlf_form_ = true;
};

}  // namespace addkvqs
