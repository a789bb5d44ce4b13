// Small helpers on UTF-16 strings shared by every layer.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace addkvqs {

// The decimal form of a number: a minus sign before a negative one, no
// leading zeros, blanks, plus sign or digit grouping.
std::u16string DecimalText(std::int64_t number);

// Fills the placeholders %s and %d of a format, in order, with the given
// texts (numbers are passed already in decimal).
std::u16string FillFormat(std::u16string_view format,
                          std::initializer_list<std::u16string_view> values);

// True for the characters that trimming removes: everything up to U+0020.
inline bool IsTrimmedCharacter(char16_t c) {
  return c <= u' ';
}

// Removes every character at or below U+0020 from both ends.
std::u16string_view Trim(std::u16string_view text);
inline bool IsBlank(std::u16string_view text) {
  return Trim(text).empty();
}

// Removes trailing characters at or below U+0020 and trailing full stops,
// repeatedly, so that a system message ends in neither.
std::u16string TrimSystemText(std::u16string_view text);

inline bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
inline bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// True when the text holds a surrogate code unit that is not part of a
// high-low pair.
bool HasUnpairedSurrogate(std::u16string_view text);

// Letters a to z folded to A to Z, nothing else.
inline char16_t AsciiUpper(char16_t c) {
  return (c >= u'a' && c <= u'z') ? c - 32 : c;
}

}  // namespace addkvqs
