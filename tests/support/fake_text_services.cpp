#include "tests/support/fake_text_services.h"

#include "common/code_pages.h"
#include "common/error_messages.h"
#include "common/utf.h"

namespace addkvqs::testing {
namespace {

constexpr ErrorCode kInvalidParameter = 87;

// The stand-in ANSI table: 80 is the euro sign, 81 has no mapping, and 8D
// reads as the same character as E9, as a best-fit byte does, so that it
// writes back as E9.
std::u16string DecodeFakeAnsi(std::string_view bytes) {
  std::u16string text;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    text += b == 0x80   ? u'\x20AC'
            : b == 0x81 ? u'\xFFFD'
            : b == 0x8D ? u'\x00E9'
                        : static_cast<char16_t>(b);
  }
  return text;
}

std::string EncodeFakeAnsi(std::u16string_view text) {
  std::string bytes;
  for (char16_t c : text) {
    if (c < 0x80 || (c >= 0x82 && c <= 0xFF && c != 0x8D)) {
      bytes += static_cast<char>(c);
    } else if (c == 0x20AC) {
      bytes += '\x80';
    } else {
      bytes += '?';
    }
  }
  return bytes;
}

std::u16string DecodeLatin1(std::string_view bytes) {
  std::u16string text(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) text[i] = static_cast<unsigned char>(bytes[i]);
  return text;
}

std::string EncodeLatin1(std::u16string_view text) {
  std::string bytes(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    bytes[i] = text[i] <= 0xFF ? static_cast<char>(text[i]) : '?';
  }
  return bytes;
}

// The stand-in lower-case table: ASCII, Latin-1 and the Greek capitals,
// each to its small letter; Greek makes the tests see a script whose
// capitals are not a fixed distance from their small letters.
char16_t Lowered(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  switch (c) {
    case 0x386:
      return 0x3AC;
    case 0x388:
    case 0x389:
    case 0x38A:
      return c + 37;
    case 0x38C:
      return 0x3CC;
    case 0x38E:
    case 0x38F:
      return c + 63;
    default:
      return c;
  }
}

}  // namespace

FakeTextServices::FakeTextServices(SystemErrors& errors) : errors_(errors) {}

void FakeTextServices::LowerCase(std::u16string& text) {
  for (char16_t& c : text) c = Lowered(c);
}

// UTF-8, the two stand-in ANSI tables, and UTF-16 in name only: the
// history's codec converts UTF-16 itself.
class FakeTextServices::FakeConverter final : public CodePageConverter {
 public:
  FakeConverter(const FakeTextServices& services, std::uint32_t code_page)
      : services_(services), code_page_(code_page) {}

  std::optional<std::u16string> Decode(std::string_view bytes, bool strict) const override {
    if (code_page_ == kCodePageUtf8) {
      if (strict) return DecodeUtf8Strict(bytes);
      return DecodeUtf8Lenient(bytes, InvalidUtf8::kReplace);
    }
    if (code_page_ == kFakeAnsiCodePage) return DecodeFakeAnsi(bytes);
    if (code_page_ == kLatin1CodePage) return DecodeLatin1(bytes);
    return std::nullopt;
  }

  std::string Encode(std::u16string_view text) const override {
    // The lone surrogates are read at each call, so that a test may change them after the
    // converter was opened.
    if (code_page_ == kCodePageUtf8) return EncodeUtf8(text, services_.utf8_lone_surrogates);
    if (code_page_ == kFakeAnsiCodePage) return EncodeFakeAnsi(text);
    if (code_page_ == kLatin1CodePage) return EncodeLatin1(text);
    return {};
  }

 private:
  const FakeTextServices& services_;
  std::uint32_t code_page_;
};

std::unique_ptr<CodePageConverter> FakeTextServices::OpenCodePage(std::uint32_t code_page) {
  opened_code_pages.push_back(code_page);
  const bool usable = code_page == kCodePageUtf8 || code_page == kCodePageUtf16LE ||
                      code_page == kCodePageUtf16BE || code_page == kFakeAnsiCodePage ||
                      code_page == kLatin1CodePage;
  if (!usable) throw MakeOSError(kInvalidParameter, errors_.ErrorText(kInvalidParameter));
  return std::make_unique<FakeConverter>(*this, code_page);
}

}  // namespace addkvqs::testing
