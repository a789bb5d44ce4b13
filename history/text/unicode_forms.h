// The facts of each Unicode form a history file may be in, one row each:
// adding a form means a row here and the conversion of its units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/code_pages.h"
#include "common/utf.h"

namespace addkvqs {

enum class TextEncoding { kAnsi, kUtf8, kUtf16LE, kUtf16BE };

// How the lines of a loaded text are read one at a time: the units a line
// is made of decode on their own exactly as they do within the whole text.
enum class LineUnits {
  kWholeTextOnly,  // only a conversion of the whole text tells its lines
  kUtf8,           // bytes of well-formed UTF-8
  kUtf16LE,        // two bytes a unit
  kUtf16BE,
  kSingleByte,  // one byte one character, through the ANSI code page's table
};

struct UnicodeForm {
  TextEncoding encoding;
  std::uint32_t code_page;  // the code page number that stands for it
  std::string_view mark;    // its byte-order mark
  LineUnits units;          // what its lines are read as
  std::size_t unit_size;    // bytes a unit: 1 for UTF-8, else UTF-16
  ByteOrder order;          // of a UTF-16 unit's two bytes
};

// In the order their marks are looked for.
inline constexpr UnicodeForm kUnicodeForms[] = {
    {TextEncoding::kUtf8, kCodePageUtf8, "\xEF\xBB\xBF", LineUnits::kUtf8, 1,
     ByteOrder::kLittleEndian},
    {TextEncoding::kUtf16LE, kCodePageUtf16LE, "\xFF\xFE", LineUnits::kUtf16LE, 2,
     ByteOrder::kLittleEndian},
    {TextEncoding::kUtf16BE, kCodePageUtf16BE, "\xFE\xFF", LineUnits::kUtf16BE, 2,
     ByteOrder::kBigEndian},
};

// The row of an encoding, of a code page and of line units; null for ANSI,
// for any other code page and for the units of an ANSI code page.
template <typename Field, typename Value>
constexpr const UnicodeForm* UnicodeFormWhere(Field field, Value value) {
  for (const UnicodeForm& form : kUnicodeForms) {
    if (form.*field == value) return &form;
  }
  return nullptr;
}
constexpr const UnicodeForm* FormOf(TextEncoding encoding) {
  return UnicodeFormWhere(&UnicodeForm::encoding, encoding);
}
constexpr const UnicodeForm* FormOfCodePage(std::uint32_t code_page) {
  return UnicodeFormWhere(&UnicodeForm::code_page, code_page);
}
constexpr const UnicodeForm* FormOfUnits(LineUnits units) {
  return UnicodeFormWhere(&UnicodeForm::units, units);
}

}  // namespace addkvqs
