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

// `from` converted by `convert` (ucnv_toUChars or ucnv_fromUChars): one call
// to count, a second to convert, so that the result is held at its exact
// size. A conversion that fails gives the empty result.
template <typename Result, typename From, typename Convert>
Result Converted(UConverter* converter, From from, Convert convert) {
  if (from.empty()) return {};
  const auto from_length = static_cast<int32_t>(from.size());
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = convert(converter, nullptr, 0, from.data(), from_length, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
  Result result(static_cast<std::size_t>(length) + 1, typename Result::value_type());
  status = U_ZERO_ERROR;
  ucnv_reset(converter);
  convert(converter, result.data(), static_cast<int32_t>(result.size()), from.data(), from_length,
          &status);
  if (U_FAILURE(status)) return {};
  result.resize(static_cast<std::size_t>(length));
  return result;
}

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
    return Converted<std::u16string>(decoder_.get(), bytes, ucnv_toUChars);
  }

  std::string Encode(std::u16string_view text) const override {
    return Converted<std::string>(encoder_.get(), text, ucnv_fromUChars);
  }

 private:
  IcuConverter decoder_;
  IcuConverter encoder_;
};

struct ConverterName {
  std::uint32_t code_page;
  std::string_view name;
};

constexpr ConverterName kConverterNames[] = {
    {874, "windows-874-2000"}, {932, "ibm-943_P15A-2003"}, {936, "windows-936-2000"},
    {949, "windows-949-2000"}, {950, "windows-950-2000"},  {1250, "windows-1250"},
    {1251, "windows-1251"},    {1252, "windows-1252"},     {1253, "windows-1253"},
    {1254, "windows-1254"},    {1255, "windows-1255"},     {1256, "windows-1256"},
    {1257, "windows-1257"},    {1258, "windows-1258"},
};

}  // namespace

std::optional<std::string_view> ConverterNameFor(std::uint32_t code_page) {
  for (const auto& [number, name] : kConverterNames) {
    if (number == code_page) return name;
  }
  return std::nullopt;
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
