#include "history/text/lines.h"

#include <cstdint>
#include <type_traits>

#include "history/text/line_spans.h"

namespace addkvqs {

namespace {

// The lines of `text` as strings of their own, cut by the one rule that
// cuts a loaded text into spans.
template <typename Char>
BasicCutText<Char> Cut(std::basic_string_view<Char> text) {
  const CutSpans spans = CutIntoSpans(text.size(), [&](std::size_t i) -> std::uint32_t {
    return static_cast<std::make_unsigned_t<Char>>(text[i]);
  });
  BasicCutText<Char> cut;
  cut.lines.reserve(spans.lines.size());
  for (const LineSpan& span : spans.lines)
    cut.lines.emplace_back(text.substr(span.begin, span.length));
  cut.nul_line = spans.nul_line;
  return cut;
}

}  // namespace

CutText CutLines(std::u16string_view text) {
  return Cut(text);
}

BasicCutText<char> CutByteLines(std::string_view bytes) {
  return Cut(bytes);
}

std::u16string JoinLines(const std::vector<std::u16string>& lines) {
  std::size_t length = 0;
  for (const auto& line : lines) length += line.size() + 2;
  std::u16string text;
  text.reserve(length);
  for (const auto& line : lines) {
    text += line;
    text += u"\r\n";
  }
  return text;
}

}  // namespace addkvqs
