// The four encodings of the history file (ANSI and the Unicode forms of
// unicode_forms.h), and the conversions between their bytes and UTF-16
// text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "history/text/unicode_forms.h"

namespace addkvqs {

// The codec takes its converters from the text services.
class CodePageConverter;
class TextServices;

struct DetectedEncoding {
  TextEncoding encoding;
  std::size_t mark_length;
};

// The first Unicode form whose mark the bytes begin with; no mark means
// ANSI.
DetectedEncoding DetectByteOrderMark(std::string_view bytes);

// Text without lone surrogates has one form in UTF-8 and in UTF-16, which
// every conversion gives, for the whole text as for each of its lines: its
// size in bytes in `encoding`, a Unicode form, and its bytes put into
// `out`, answering their end.
std::size_t SizeInUnicodeForm(TextEncoding encoding, std::u16string_view text);
char* PutInUnicodeForm(TextEncoding encoding, std::u16string_view text, char* out);

// Every byte of a single-byte code page and the character it reads as.
struct SingleByteTable {
  char16_t characters[256];
  // Each character also writes back as its byte.
  bool every_byte_round_trips;
  // Every byte below 0x80 reads as the ASCII character of its value.
  bool keeps_ascii;
  // Every character with its byte, in the order of the characters.
  std::vector<std::pair<char16_t, unsigned char>> bytes_of;
};

class TextCodec {
 public:
  // Reads the ANSI code page and opens the converters of it and of UTF-8,
  // for as many conversions as the run makes; raises EEncodingError
  // "Invalid code page" when the system cannot convert with one of them.
  explicit TextCodec(TextServices& text);
  ~TextCodec();

  // The mark a save writes; ANSI has one only where its code page does.
  std::string_view ByteOrderMark(TextEncoding encoding) const;
  // The text of the bytes after the mark, or nothing when they cannot be
  // decoded.
  std::optional<std::u16string> Decode(TextEncoding encoding, std::string_view bytes) const;
  std::string Encode(TextEncoding encoding, std::u16string_view text) const;
  // True when every byte on its own reads as one character that writes back
  // as that byte: then any ANSI text of that code page round-trips, and the
  // loaded bytes need no check of their own.
  bool EveryAnsiByteRoundTrips();

  // What the lines of a text in `encoding` are read as.
  LineUnits UnitsOf(TextEncoding encoding);
  // The number of bytes of one unit.
  static std::size_t UnitSize(LineUnits units) {
    const UnicodeForm* form = FormOfUnits(units);
    return form ? form->unit_size : 1;
  }
  // Whether a text of these units can be decoded at all; false where Decode
  // gives nothing.
  bool CanDecode(LineUnits units, std::string_view bytes) const;
  // The text of the bytes of one line of a text that CanDecode, of units
  // that UnitsOf gave; `text`'s room is reused.
  void DecodeLine(LineUnits units, std::string_view bytes, std::u16string& text) const;
  // The bytes of `text` in a single-byte ANSI code page where every byte
  // round-trips, one a code unit into `out`, where every character of the
  // text is one of the code page's: then they are what the conversion
  // gives, and they read back as the text. False otherwise, with `out`
  // undefined.
  bool EncodeThroughAnsiTableInto(std::u16string_view text, char* out);

 private:
  // The table of the ANSI code page where it is a single-byte one, made on
  // first use from the converter's own conversion of each byte: a history
  // in another encoding never needs it. Only the calls above that may make
  // it are not const; nothing else changes a codec once it is made.
  const SingleByteTable* AnsiTable();
  // The UTF-16 form the ANSI code page stands for, if it stands for one.
  const UnicodeForm* AnsiAsUtf16() const;
  std::optional<SingleByteTable> MakeAnsiTable() const;

  std::uint32_t ansi_code_page_;
  std::unique_ptr<const CodePageConverter> ansi_;
  std::unique_ptr<const CodePageConverter> utf8_;
  bool ansi_table_made_ = false;
  std::optional<SingleByteTable> ansi_table_;
};

}  // namespace addkvqs
