// Small helpers on UTF-16 strings shared by every layer.
#pragma once

#include <cstdint>
#include <cstring>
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

// Whether two texts hold the same code units; the comparison of the
// standard library goes one unit at a time, this one many.
inline bool SameUnits(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

// In a word of four code units, the bits that no ASCII unit has.
inline constexpr std::uint64_t kNotAsciiUnitBits = 0xFF80FF80FF80FF80ull;

// Letters A to Z lowered to a to z, nothing else.
inline char16_t AsciiLower(char16_t c) {
  return static_cast<char16_t>(c - u'A') < 26 ? static_cast<char16_t>(c + 32) : c;
}

// Every ASCII code unit, U+0000 to U+007F, in order: the text to try a
// conversion or a lower-casing on to learn how it treats ASCII.
std::u16string EveryAsciiUnit();

// Letters a to z folded to A to Z, nothing else.
inline char16_t AsciiUpper(char16_t c) {
  return (c >= u'a' && c <= u'z') ? c - 32 : c;
}

}  // namespace addkvqs
