// Cutting text into lines and joining lines into text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace addkvqs {

template <typename Char>
struct BasicCutText {
  std::vector<std::basic_string<Char>> lines;
  // 0 when the text holds no NUL; else the 1-based number of the line in
  // which the first NUL stands: it and everything after it are not lines.
  std::size_t nul_line = 0;
};

using CutText = BasicCutText<char16_t>;

// CR LF, a lone CR and a lone LF each end one line; a last line without a
// line end is a line; the first NUL ends the text.
CutText CutLines(std::u16string_view text);
// The same rule on bytes, for text in a code page where CR, LF and NUL are
// single bytes.
BasicCutText<char> CutByteLines(std::string_view bytes);

// Every line followed by CR LF, the last included, assembled in one piece.
std::u16string JoinLines(const std::vector<std::u16string>& lines);

}  // namespace addkvqs
