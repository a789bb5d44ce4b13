#include "history/text/text_encoding.h"

#include <algorithm>

#include "common/code_pages.h"
#include "common/error_messages.h"
#include "common/errors.h"
#include "common/text.h"
#include "common/utf.h"
#include "platform/text_services.h"

namespace addkvqs {

DetectedEncoding DetectByteOrderMark(std::string_view bytes) {
  for (const UnicodeForm& form : kUnicodeForms) {
    if (bytes.starts_with(form.mark)) return {form.encoding, form.mark.size()};
  }
  return {TextEncoding::kAnsi, 0};
}

std::size_t SizeInUnicodeForm(TextEncoding encoding, std::u16string_view text) {
  return FormOf(encoding)->unit_size == 1 ? Utf8SizeOfWellFormed(text) : 2 * text.size();
}

char* PutInUnicodeForm(TextEncoding encoding, std::u16string_view text, char* out) {
  const UnicodeForm& form = *FormOf(encoding);
  if (form.unit_size == 1) return EncodeUtf8Into(text, LoneSurrogate::kReplace, out);
  EncodeUtf16Into(text, form.order, out);
  return out + 2 * text.size();
}

TextCodec::TextCodec(TextServices& text) : ansi_code_page_(text.AnsiCodePage()) {
  try {
    ansi_ = text.OpenCodePage(ansi_code_page_);
    utf8_ = text.OpenCodePage(kCodePageUtf8);
  } catch (const EOSError&) {
    throw InvalidCodePage();
  }
}

TextCodec::~TextCodec() = default;

std::string_view TextCodec::ByteOrderMark(TextEncoding encoding) const {
  const UnicodeForm* form =
      encoding == TextEncoding::kAnsi ? FormOfCodePage(ansi_code_page_) : FormOf(encoding);
  return form ? form->mark : std::string_view();
}

const UnicodeForm* TextCodec::AnsiAsUtf16() const {
  const UnicodeForm* form = FormOfCodePage(ansi_code_page_);
  return form && form->unit_size == 2 ? form : nullptr;
}

std::optional<std::u16string> TextCodec::Decode(TextEncoding encoding,
                                                std::string_view bytes) const {
  if (bytes.empty()) return std::u16string();
  // An ANSI code page that stands for UTF-16 reads as that form; one that
  // stands for UTF-8 reads leniently, through its converter.
  const UnicodeForm* form = encoding == TextEncoding::kAnsi ? AnsiAsUtf16() : FormOf(encoding);
  std::optional<std::u16string> text;
  if (!form) {
    text = ansi_->Decode(bytes, /*strict=*/false);
  } else if (form->unit_size == 1) {
    text = utf8_->Decode(bytes, /*strict=*/true);
  } else {
    text = DecodeUtf16(bytes, form->order);
  }
  // Bytes that yield no character at all cannot be decoded.
  if (text && text->empty()) return std::nullopt;
  return text;
}

bool TextCodec::EveryAnsiByteRoundTrips() {
  if (const SingleByteTable* table = AnsiTable()) return table->every_byte_round_trips;
  for (int value = 0; value < 256; ++value) {
    const std::string byte(1, static_cast<char>(value));
    const std::optional<std::u16string> text = Decode(TextEncoding::kAnsi, byte);
    if (!text || text->size() != 1 || Encode(TextEncoding::kAnsi, *text) != byte) return false;
  }
  return true;
}

const SingleByteTable* TextCodec::AnsiTable() {
  if (!ansi_table_made_) {
    ansi_table_made_ = true;
    try {
      ansi_table_ = MakeAnsiTable();
    } catch (const Exception&) {
      // A conversion the system refuses leaves the text to the converter,
      // which raises where it always does.
      ansi_table_.reset();
    }
  }
  return ansi_table_ ? &*ansi_table_ : nullptr;
}

std::optional<SingleByteTable> TextCodec::MakeAnsiTable() const {
  if (FormOfCodePage(ansi_code_page_)) return std::nullopt;
  SingleByteTable table{};
  table.every_byte_round_trips = true;
  table.keeps_ascii = true;
  std::string every_byte(256, '\0');
  std::u16string one_by_one;
  for (int value = 0; value < 256; ++value) {
    const std::string byte(1, static_cast<char>(value));
    every_byte[static_cast<std::size_t>(value)] = byte[0];
    const std::optional<std::u16string> text = ansi_->Decode(byte, /*strict=*/false);
    if (!text || text->size() != 1 || IsHighSurrogate((*text)[0]) || IsLowSurrogate((*text)[0])) {
      return std::nullopt;
    }
    const char16_t c = (*text)[0];
    // The line ends and the NUL must be the bytes they are and no other.
    const bool control = c == u'\0' || c == u'\r' || c == u'\n';
    if (control != (value == 0 || value == '\r' || value == '\n') || (control && c != value)) {
      return std::nullopt;
    }
    table.characters[value] = c;
    if (value < 0x80 && c != value) table.keeps_ascii = false;
    table.bytes_of.emplace_back(c, static_cast<unsigned char>(value));
    one_by_one += c;
    if (ansi_->Encode(*text) != byte) table.every_byte_round_trips = false;
  }
  // A code page in which some byte leads a longer character reads a run of
  // bytes differently than each byte on its own, in one order or the other.
  const std::string reversed(every_byte.rbegin(), every_byte.rend());
  const std::u16string reversed_one_by_one(one_by_one.rbegin(), one_by_one.rend());
  if (ansi_->Decode(every_byte, /*strict=*/false) != one_by_one ||
      ansi_->Decode(reversed, /*strict=*/false) != reversed_one_by_one) {
    return std::nullopt;
  }
  std::sort(table.bytes_of.begin(), table.bytes_of.end());
  return table;
}

bool TextCodec::EncodeThroughAnsiTableInto(std::u16string_view text, char* out) {
  const SingleByteTable* table = AnsiTable();
  if (table == nullptr || !table->every_byte_round_trips) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (table->keeps_ascii) {
      // Runs of ASCII, the most common, a block at a time.
      i += NarrowAsciiBlocks(text.substr(i), out + i);
      if (i == text.size()) break;
    }
    const char16_t c = text[i];
    if (c < 0x80 && table->characters[c] == c) {
      out[i] = static_cast<char>(c);
      continue;
    }
    const auto found = std::lower_bound(table->bytes_of.begin(), table->bytes_of.end(),
                                        std::pair<char16_t, unsigned char>(c, 0));
    if (found == table->bytes_of.end() || found->first != c) return false;
    out[i] = static_cast<char>(found->second);
  }
  return true;
}

LineUnits TextCodec::UnitsOf(TextEncoding encoding) {
  const UnicodeForm* form = encoding == TextEncoding::kAnsi ? AnsiAsUtf16() : FormOf(encoding);
  if (form) return form->units;
  return AnsiTable() ? LineUnits::kSingleByte : LineUnits::kWholeTextOnly;
}

bool TextCodec::CanDecode(LineUnits units, std::string_view bytes) const {
  if (const UnicodeForm* form = FormOfUnits(units)) {
    // Well-formed UTF-8 is one and the same text to every decoder that
    // follows the standard, so the bytes are only checked here, not
    // decoded.
    return form->unit_size == 1 ? IsWellFormedUtf8(bytes) : bytes.size() != 1;
  }
  return units == LineUnits::kSingleByte || Decode(TextEncoding::kAnsi, bytes).has_value();
}

void TextCodec::DecodeLine(LineUnits units, std::string_view bytes, std::u16string& text) const {
  if (const UnicodeForm* form = FormOfUnits(units)) {
    // Most UTF-8 lines are ASCII. Well-formed, so every decoder gives the
    // same text.
    if (form->unit_size == 2) {
      DecodeUtf16Into(bytes, form->order, text);
    } else if (!WidenAscii(bytes, text)) {
      DecodeUtf8LenientInto(bytes, InvalidUtf8::kReplace, text);
    }
    return;
  }
  if (units != LineUnits::kSingleByte) {
    text = Decode(TextEncoding::kAnsi, bytes).value_or(u"");
    return;
  }
  // Single-byte units come only from UnitsOf, which made the table.
  const SingleByteTable& table = *ansi_table_;
  if (table.keeps_ascii && WidenAscii(bytes, text)) return;
  text.resize(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text[i] = table.characters[static_cast<std::uint8_t>(bytes[i])];
  }
}

std::string TextCodec::Encode(TextEncoding encoding, std::u16string_view text) const {
  const UnicodeForm* form = encoding == TextEncoding::kAnsi ? AnsiAsUtf16() : FormOf(encoding);
  if (!form) return ansi_->Encode(text);
  return form->unit_size == 1 ? utf8_->Encode(text) : EncodeUtf16(text, form->order);
}

}  // namespace addkvqs
