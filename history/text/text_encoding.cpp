#include "history/text/text_encoding.h"

#include <algorithm>

#include "common/code_pages.h"
#include "common/error_messages.h"
#include "common/errors.h"
#include "common/text.h"
#include "common/utf.h"
#include "platform/text_services.h"

namespace addkvqs {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";

// Which Unicode form a code page stands for, if any.
std::optional<TextEncoding> UnicodeFormOf(std::uint32_t code_page) {
  switch (code_page) {
    case kCodePageUtf8:
      return TextEncoding::kUtf8;
    case kCodePageUtf16LE:
      return TextEncoding::kUtf16LE;
    case kCodePageUtf16BE:
      return TextEncoding::kUtf16BE;
    default:
      return std::nullopt;
  }
}

}  // namespace

DetectedEncoding DetectByteOrderMark(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) return {TextEncoding::kUtf8, kUtf8Mark.size()};
  if (bytes.starts_with(kUtf16LEMark)) return {TextEncoding::kUtf16LE, kUtf16LEMark.size()};
  if (bytes.starts_with(kUtf16BEMark)) return {TextEncoding::kUtf16BE, kUtf16BEMark.size()};
  return {TextEncoding::kAnsi, 0};
}

std::size_t SizeInUnicodeForm(TextEncoding encoding, std::u16string_view text) {
  return encoding == TextEncoding::kUtf8 ? Utf8SizeOfWellFormed(text) : 2 * text.size();
}

char* PutInUnicodeForm(TextEncoding encoding, std::u16string_view text, char* out) {
  switch (encoding) {
    case TextEncoding::kUtf8:
      return EncodeUtf8Into(text, LoneSurrogate::kReplace, out);
    case TextEncoding::kUtf16LE:
    case TextEncoding::kUtf16BE:
      EncodeUtf16Into(
          text,
          encoding == TextEncoding::kUtf16LE ? ByteOrder::kLittleEndian : ByteOrder::kBigEndian,
          out);
      return out + 2 * text.size();
    case TextEncoding::kAnsi:
      break;
  }
  return out;
}

TextCodec::TextCodec(TextServices& text) : ansi_code_page_(text.AnsiCodePage()) {
  try {
    ansi_ = text.OpenCodePage(ansi_code_page_);
    utf8_ = text.OpenCodePage(kCodePageUtf8);
  } catch (const EOSError&) {
    throw InvalidCodePage();
  }
}

TextCodec::TextCodec(TextCodec&&) noexcept = default;
TextCodec::~TextCodec() = default;

std::string_view TextCodec::ByteOrderMark(TextEncoding encoding) const {
  if (encoding == TextEncoding::kAnsi) {
    const auto form = UnicodeFormOf(ansi_code_page_);
    if (!form) return {};
    encoding = *form;
  }
  switch (encoding) {
    case TextEncoding::kUtf8:
      return kUtf8Mark;
    case TextEncoding::kUtf16LE:
      return kUtf16LEMark;
    case TextEncoding::kUtf16BE:
      return kUtf16BEMark;
    case TextEncoding::kAnsi:
      break;
  }
  return {};
}

std::optional<std::u16string> TextCodec::Decode(TextEncoding encoding,
                                                std::string_view bytes) const {
  if (bytes.empty()) return std::u16string();
  std::optional<std::u16string> text;
  switch (encoding) {
    case TextEncoding::kUtf8:
      text = utf8_->Decode(bytes, /*strict=*/true);
      break;
    case TextEncoding::kUtf16LE:
      text = DecodeUtf16(bytes, ByteOrder::kLittleEndian);
      break;
    case TextEncoding::kUtf16BE:
      text = DecodeUtf16(bytes, ByteOrder::kBigEndian);
      break;
    case TextEncoding::kAnsi:
      if (ansi_code_page_ == kCodePageUtf16LE || ansi_code_page_ == kCodePageUtf16BE) {
        return Decode(*UnicodeFormOf(ansi_code_page_), bytes);
      }
      text = ansi_->Decode(bytes, /*strict=*/false);
      break;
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
  if (UnicodeFormOf(ansi_code_page_)) return std::nullopt;
  SingleByteTable table{};
  table.every_byte_round_trips = true;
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
  table.keeps_ascii = true;
  for (int value = 0; value < 0x80; ++value) {
    if (table.characters[value] != value) table.keeps_ascii = false;
  }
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
  if (encoding == TextEncoding::kAnsi) {
    if (const auto form = UnicodeFormOf(ansi_code_page_); form && *form != TextEncoding::kUtf8) {
      encoding = *form;
    } else {
      return AnsiTable() ? LineUnits::kSingleByte : LineUnits::kWholeTextOnly;
    }
  }
  switch (encoding) {
    case TextEncoding::kUtf8:
      return LineUnits::kUtf8;
    case TextEncoding::kUtf16LE:
      return LineUnits::kUtf16LE;
    case TextEncoding::kUtf16BE:
      return LineUnits::kUtf16BE;
    case TextEncoding::kAnsi:
      break;
  }
  return LineUnits::kWholeTextOnly;
}

bool TextCodec::CanDecode(LineUnits units, std::string_view bytes) const {
  switch (units) {
    case LineUnits::kUtf8:
      // Well-formed UTF-8 is one and the same text to every decoder that
      // follows the standard, so the bytes are only checked here, not
      // decoded.
      return IsWellFormedUtf8(bytes);
    case LineUnits::kUtf16LE:
    case LineUnits::kUtf16BE:
      return bytes.size() != 1;
    case LineUnits::kSingleByte:
      return true;
    case LineUnits::kWholeTextOnly:
      break;
  }
  return Decode(TextEncoding::kAnsi, bytes).has_value();
}

void TextCodec::DecodeLine(LineUnits units, std::string_view bytes, std::u16string& text) const {
  switch (units) {
    case LineUnits::kUtf8:
      // Most lines are ASCII. Well-formed, so every decoder gives the same
      // text.
      if (!WidenAscii(bytes, text)) DecodeUtf8LenientInto(bytes, InvalidUtf8::kReplace, text);
      return;
    case LineUnits::kUtf16LE:
      DecodeUtf16Into(bytes, ByteOrder::kLittleEndian, text);
      return;
    case LineUnits::kUtf16BE:
      DecodeUtf16Into(bytes, ByteOrder::kBigEndian, text);
      return;
    case LineUnits::kSingleByte: {
      // Single-byte units come only from UnitsOf, which made the table.
      const SingleByteTable& table = *ansi_table_;
      if (table.keeps_ascii && WidenAscii(bytes, text)) return;
      text.resize(bytes.size());
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        text[i] = table.characters[static_cast<std::uint8_t>(bytes[i])];
      }
      return;
    }
    case LineUnits::kWholeTextOnly:
      break;
  }
  text = Decode(TextEncoding::kAnsi, bytes).value_or(u"");
}

std::string TextCodec::Encode(TextEncoding encoding, std::u16string_view text) const {
  switch (encoding) {
    case TextEncoding::kUtf8:
      return utf8_->Encode(text);
    case TextEncoding::kUtf16LE:
      return EncodeUtf16(text, ByteOrder::kLittleEndian);
    case TextEncoding::kUtf16BE:
      return EncodeUtf16(text, ByteOrder::kBigEndian);
    case TextEncoding::kAnsi:
      if (ansi_code_page_ == kCodePageUtf16LE || ansi_code_page_ == kCodePageUtf16BE) {
        return Encode(*UnicodeFormOf(ansi_code_page_), text);
      }
      return ansi_->Encode(text);
  }
  return {};
}

}  // namespace addkvqs
