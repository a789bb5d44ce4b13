#include "history/text/appended_lines.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "common/text.h"

namespace addkvqs {

void AppendedLines::Clear(bool as_saved_bytes) {
  text_.Clear();
  spans_.Clear();
  saved_bytes_ = 0;
  as_saved_bytes_ = as_saved_bytes;
}

std::u16string_view AppendedLines::Line(std::size_t index, std::u16string& scratch) const {
  const LineSpan span = spans_[index];
  if (!as_saved_bytes_) return Text().substr(span.begin, span.length);
  const std::size_t unit = loaded_.UnitSize();
  return loaded_.LineOfUnits(
      loaded_.After(saved_bytes_).substr(span.begin * unit, span.length * unit), scratch);
}

void AppendedLines::Append(std::u16string_view first, std::u16string_view second) {
  if (as_saved_bytes_) {
    if (AppendSavedBytes(first, second)) return;
    KeepAsText();
  }
  AppendText(first, second);
}

void AppendedLines::AppendText(std::u16string_view first, std::u16string_view second) {
  // Positions within the appended text are held in 32 bits.
  const std::size_t length = first.size() + second.size();
  if (text_.Size() + length + 2 > UINT32_MAX) {
    throw std::length_error("the appended lines exceed 4 Gi code units");
  }
  spans_.PushBack({static_cast<std::uint32_t>(text_.Size()), static_cast<std::uint32_t>(length)});
  text_.ReserveMore(length + 2);
  text_.Append(first.data(), first.size());
  text_.Append(second.data(), second.size());
  text_.Append(u"\r\n", 2);
}

bool AppendedLines::AppendSavedBytes(std::u16string_view first, std::u16string_view second) {
  // The save keeps the loaded bytes, so the text is UTF-8 or UTF-16, whose
  // form each line has on its own as within the whole text where it holds
  // no lone surrogate, or of a single-byte code page, whose table takes it
  // character by character.
  const TextEncoding encoding = loaded_.SaveEncoding();
  const bool single_byte = loaded_.Units() == LineUnits::kSingleByte;
  if (!single_byte && (HasUnpairedSurrogate(first) || HasUnpairedSurrogate(second))) return false;
  constexpr std::u16string_view kLineBreak = u"\r\n";
  const auto size_of = [&](std::u16string_view text) {
    return single_byte ? text.size() : SizeInUnicodeForm(encoding, text);
  };
  const std::size_t size = size_of(first) + size_of(second) + size_of(kLineBreak);
  // Positions are held in 32 bits, in units.
  const std::size_t unit = loaded_.UnitSize();
  if ((saved_bytes_ + size) / unit > UINT32_MAX) {
    throw std::length_error("the appended lines exceed 4 Gi units");
  }
  char* out = loaded_.GrowSpaceAfter(saved_bytes_ + size) + saved_bytes_;
  for (const std::u16string_view piece : {first, second, kLineBreak}) {
    if (!single_byte) {
      out = PutInUnicodeForm(encoding, piece, out);
    } else if (codec_.EncodeThroughAnsiTableInto(piece, out)) {
      out += piece.size();
    } else {
      return false;
    }
  }
  spans_.PushBack({static_cast<std::uint32_t>(saved_bytes_ / unit),
                   static_cast<std::uint32_t>(size / unit - kLineBreak.size())});
  saved_bytes_ += size;
  return true;
}

void AppendedLines::KeepAsText() {
  const std::vector<LineSpan> spans(spans_.Data(), spans_.Data() + spans_.Size());
  const std::size_t unit = loaded_.UnitSize();
  const std::string_view bytes = loaded_.After(saved_bytes_);
  Clear(/*as_saved_bytes=*/false);
  std::u16string scratch;
  for (const LineSpan& span : spans) {
    AppendText(loaded_.LineOfUnits(bytes.substr(span.begin * unit, span.length * unit), scratch),
               {});
  }
}

}  // namespace addkvqs
