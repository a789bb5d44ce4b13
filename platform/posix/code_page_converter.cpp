#include "platform/posix/code_page_converter.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>

#include <utility>

#include "common/code_pages.h"
#include "common/text.h"
#include "common/utf.h"
#include "platform/posix/native_names.h"

namespace addkvqs::posix {
namespace {

struct IcuCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using IcuConverter = std::unique_ptr<UConverter, IcuCloser>;

IcuConverter OpenIcu(std::string_view name) {
  UErrorCode status = U_ZERO_ERROR;
  IcuConverter converter(ucnv_open(name.data(), &status));
  if (U_FAILURE(status)) return nullptr;
  return converter;
}

class Utf8Converter final : public CodePageConverter {
 public:
  std::optional<std::u16string> Decode(std::string_view bytes, bool strict) const override {
    if (strict) return DecodeUtf8Strict(bytes);
    return DecodeUtf8Lenient(bytes, InvalidUtf8::kReplace);
  }
  std::string Encode(std::u16string_view text) const override { return ToNative(text); }
};

// One ICU converter for each direction, each set up once: the substitute
// that encoding needs would also change what some tables decode an
// unmapped byte to (U+FFFD instead of U+001A).
class TableConverter final : public CodePageConverter {
 public:
  TableConverter(IcuConverter decoder, IcuConverter encoder)
      : decoder_(std::move(decoder)), encoder_(std::move(encoder)) {
    ucnv_setFallback(encoder_.get(), true);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setSubstChars(encoder_.get(), "?", 1, &status);
  }

  // A conversion that fails gives the empty text, which the caller takes
  // for bytes that cannot be decoded.
  std::optional<std::u16string> Decode(std::string_view bytes, bool /*strict*/) const override {
    if (bytes.empty()) return std::u16string();
    // One call to count, a second to convert, so that the text is held at
    // its exact size.
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(decoder_.get(), nullptr, 0, bytes.data(),
                                         static_cast<int32_t>(bytes.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::u16string();
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    status = U_ZERO_ERROR;
    ucnv_reset(decoder_.get());
    ucnv_toUChars(decoder_.get(), text.data(), static_cast<int32_t>(text.size()), bytes.data(),
                  static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) return std::u16string();
    text.resize(static_cast<std::size_t>(length));
    return text;
  }

  std::string Encode(std::u16string_view text) const override {
    if (text.empty()) return {};
    // One call to count, a second to convert, as for decoding.
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(encoder_.get(), nullptr, 0, text.data(),
                                           static_cast<int32_t>(text.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
    std::string bytes(static_cast<std::size_t>(length) + 1, '\0');
    status = U_ZERO_ERROR;
    ucnv_reset(encoder_.get());
    ucnv_fromUChars(encoder_.get(), bytes.data(), static_cast<int32_t>(bytes.size()), text.data(),
                    static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return {};
    bytes.resize(static_cast<std::size_t>(length));
    return bytes;
  }

 private:
  IcuConverter decoder_;
  IcuConverter encoder_;
};

}  // namespace

std::optional<std::string_view> ConverterNameFor(std::uint32_t code_page) {
  switch (code_page) {
    case 874:
      return "windows-874-2000";
    case 932:
      return "ibm-943_P15A-2003";
    case 936:
      return "windows-936-2000";
    case 949:
      return "windows-949-2000";
    case 950:
      return "windows-950-2000";
    case 1250:
      return "windows-1250";
    case 1251:
      return "windows-1251";
    case 1252:
      return "windows-1252";
    case 1253:
      return "windows-1253";
    case 1254:
      return "windows-1254";
    case 1255:
      return "windows-1255";
    case 1256:
      return "windows-1256";
    case 1257:
      return "windows-1257";
    case 1258:
      return "windows-1258";
    default:
      return std::nullopt;
  }
}

std::unique_ptr<CodePageConverter> OpenCodePageConverter(std::uint32_t code_page) {
  if (code_page == kCodePageUtf8) return std::make_unique<Utf8Converter>();
  const auto name = ConverterNameFor(code_page);
  if (!name) return nullptr;
  IcuConverter decoder = OpenIcu(*name);
  IcuConverter encoder = OpenIcu(*name);
  if (!decoder || !encoder) return nullptr;
  return std::make_unique<TableConverter>(std::move(decoder), std::move(encoder));
}

void LowerCaseCodeUnits(std::u16string& text) {
  // A - Z first, over the whole text in one simple pass; only text with
  // other characters needs the table.
  // Written in 16-bit steps without branches, so that the compiler does
  // many units at a time.
  char16_t any = 0;
  for (char16_t& c : text) {
    any |= c;
    c = AsciiLower(c);
  }
  if (any < 0x80) return;
  for (char16_t& c : text) {
    if (c < 0x80) continue;
    const UChar32 lowered = u_tolower(c);
    if (lowered <= 0xFFFF) c = static_cast<char16_t>(lowered);
  }
}

}  // namespace addkvqs::posix
