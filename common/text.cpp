#include "common/text.h"

namespace addkvqs {

std::u16string EveryAsciiUnit() {
  std::u16string ascii(0x80, u'\0');
  for (std::size_t c = 0; c < ascii.size(); ++c) ascii[c] = static_cast<char16_t>(c);
  return ascii;
}

std::u16string DecimalText(std::int64_t number) {
  // Work on the unsigned magnitude so that the most negative number is fine.
  std::uint64_t magnitude =
      number < 0 ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
  char16_t digits[24];
  std::size_t count = 0;
  do {
    // Digits are stored lowest first, 105 as 5, 0, 1, and read back from the end; a magnitude has
    // at most 19.
    digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::u16string text;
  if (number < 0) text += u'-';
  while (count > 0) text += digits[--count];
  return text;
}

std::u16string FillFormat(std::u16string_view format,
                          std::initializer_list<std::u16string_view> values) {
  std::u16string text;
  auto next = values.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    const bool placeholder = format[i] == u'%' && i + 1 < format.size() &&
                             (format[i + 1] == u's' || format[i + 1] == u'd');
    // Both placeholders are filled alike. Once the values run out, further ones are copied as
    // written; surplus values are dropped.
    if (placeholder && next != values.end()) {
      // Inserted text is not scanned again, so a path containing %s stays intact.
      text += *next++;
      ++i;
    } else {
      text += format[i];
    }
  }
  return text;
}

std::u16string_view Trim(std::u16string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsTrimmedCharacter(text[begin])) ++begin;
  while (end > begin && IsTrimmedCharacter(text[end - 1])) --end;
  // The result views the caller's characters and must not outlive them.
  return text.substr(begin, end - begin);
}

std::u16string TrimSystemText(std::u16string_view text) {
  std::size_t end = text.size();
  while (end > 0 && (IsTrimmedCharacter(text[end - 1]) || text[end - 1] == u'.')) --end;
  return std::u16string(text.substr(0, end));
}

bool HasUnpairedSurrogate(std::u16string_view text) {
  // Most text holds no surrogate at all.
  // An integer, not a bool, gathers the answer: the compiler then takes
  // many units at a time.
  unsigned any = 0;
  // The mask maps 0xD800 to 0xDFFF, both surrogate halves, to 0xD800.
  for (const char16_t c : text) any |= (c & 0xF800) == 0xD800;
  if (any == 0) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      ++i;
    } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
      return true;
    }
  }
  return false;
}

}  // namespace addkvqs
