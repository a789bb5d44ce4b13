#include "history/text_encoding.h"

#include "common/code_pages.h"
#include "common/error_messages.h"
#include "common/utf.h"
#include "platform/platform.h"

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

// The second value is the length of the mark, which is not part of the text: FF FE 41 00 gives
// kUtf16LE and 2. Without a mark the bytes count as ANSI from offset 0.
DetectedEncoding DetectByteOrderMark(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) return {TextEncoding::kUtf8, kUtf8Mark.size()};
  if (bytes.starts_with(kUtf16LEMark)) return {TextEncoding::kUtf16LE, kUtf16LEMark.size()};
  if (bytes.starts_with(kUtf16BEMark)) return {TextEncoding::kUtf16BE, kUtf16BEMark.size()};
  return {TextEncoding::kAnsi, 0};
}

TextCodec::TextCodec(Platform& platform)
    : platform_(platform), ansi_code_page_(platform.AnsiCodePage()) {
  if (!platform_.IsCodePageUsable(ansi_code_page_)) throw InvalidCodePage();
}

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
      text = platform_.DecodeText(kCodePageUtf8, bytes, /*strict=*/true);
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
      text = platform_.DecodeText(ansi_code_page_, bytes, /*strict=*/false);
      break;
  }
  // Bytes that yield no character at all cannot be decoded.
  if (text && text->empty()) return std::nullopt;
  return text;
}

bool TextCodec::EveryAnsiByteRoundTrips() const {
  for (int value = 0; value < 256; ++value) {
    const std::string byte(1, static_cast<char>(value));
    const std::optional<std::u16string> text = Decode(TextEncoding::kAnsi, byte);
    if (!text || text->size() != 1 || Encode(TextEncoding::kAnsi, *text) != byte) return false;
  }
  return true;
}

std::string TextCodec::Encode(TextEncoding encoding, std::u16string_view text) const {
  switch (encoding) {
    case TextEncoding::kUtf8:
      return platform_.EncodeText(kCodePageUtf8, text);
    case TextEncoding::kUtf16LE:
      return EncodeUtf16(text, ByteOrder::kLittleEndian);
    case TextEncoding::kUtf16BE:
      return EncodeUtf16(text, ByteOrder::kBigEndian);
    case TextEncoding::kAnsi:
      if (ansi_code_page_ == kCodePageUtf16LE || ansi_code_page_ == kCodePageUtf16BE) {
        return Encode(*UnicodeFormOf(ansi_code_page_), text);
      }
      return platform_.EncodeText(ansi_code_page_, text);
  }
  return {};
}

}  // namespace addkvqs
