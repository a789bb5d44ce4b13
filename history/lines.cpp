#include "history/lines.h"

namespace addkvqs {

namespace {

template <typename Char>
BasicCutText<Char> Cut(std::basic_string_view<Char> text) {
  BasicCutText<Char> cut;
  std::size_t i = 0;
  const auto at = [&](std::size_t k) { return k < text.size() ? text[k] : Char{0}; };
  while (at(i) != Char('\0')) {
    const std::size_t begin = i;
    while (i < text.size() && text[i] != Char('\0') && text[i] != Char('\r') &&
           text[i] != Char('\n'))
      ++i;
    cut.lines.emplace_back(text.substr(begin, i - begin));
    if (at(i) == Char('\r')) ++i;
    if (at(i) == Char('\n')) ++i;
  }
  if (i < text.size()) {
    // Stopped at a NUL: it stands in the last line taken if that line ran
    // up to it, else at the start of the next line.
    const bool mid_line =
        !cut.lines.empty() && i > 0 && text[i - 1] != Char('\r') && text[i - 1] != Char('\n');
    cut.nul_line = cut.lines.size() + (mid_line ? 0 : 1);
  }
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
