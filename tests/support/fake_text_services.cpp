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

// The stand-in double-byte code pages (see fake_text_services.h). The lead bytes
// that have characters of their own each have 188, in the order of the
// lead bytes and then of the second bytes, from U+4E00 on.
constexpr char16_t kFirstPairCharacter = 0x4E00;
constexpr unsigned kSecondBytes = 188;
constexpr unsigned kOwnLeadBytes = 48;

bool IsFakeLeadByte(unsigned byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool IsFakeSecondByte(unsigned byte) {
  return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

// The place of a lead byte among those with characters of their own, or -1.
int OwnLeadIndex(unsigned lead) {
  if (lead >= 0x81 && lead <= 0x9F) return static_cast<int>(lead - 0x81);
  if (lead >= 0xE0 && lead <= 0xEC) return static_cast<int>(31 + lead - 0xE0);
  if (lead == 0xEF) return 44;
  if (lead >= 0xFA && lead <= 0xFC) return static_cast<int>(45 + lead - 0xFA);
  return -1;
}

unsigned LeadOfIndex(unsigned index) {
  if (index < 31) return 0x81 + index;
  if (index < 44) return 0xE0 + index - 31;
  if (index == 44) return 0xEF;
  return 0xFA + index - 45;
}

char16_t FakePairCharacter(unsigned lead, unsigned second) {
  // ED and EE lead the same characters as FA and FB.
  if (lead == 0xED || lead == 0xEE) lead += 0xFA - 0xED;
  const int index = OwnLeadIndex(lead);
  if (index < 0) return u'\xFFFD';
  const unsigned place = second < 0x7F ? second - 0x40 : second - 0x41;
  return static_cast<char16_t>(kFirstPairCharacter + static_cast<unsigned>(index) * kSecondBytes +
                               place);
}

std::u16string DecodeFakeDoubleByte(std::string_view bytes, bool any_second_byte) {
  std::u16string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!IsFakeLeadByte(byte)) {
      text += byte < 0x80                    ? static_cast<char16_t>(byte)
              : byte >= 0xA1 && byte <= 0xDF ? static_cast<char16_t>(0xFF61 + byte - 0xA1)
                                             : u'\xFFFD';
      continue;
    }
    const unsigned next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    if (i + 1 < bytes.size() && IsFakeSecondByte(next)) {
      text += FakePairCharacter(byte, next);
      ++i;
      continue;
    }
    text += u'\xFFFD';
    if (any_second_byte && i + 1 < bytes.size() && next != 0) ++i;
  }
  return text;
}

std::string EncodeFakeDoubleByte(std::u16string_view text) {
  std::string bytes;
  for (const char16_t c : text) {
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (c >= 0xFF61 && c <= 0xFF9F) {
      bytes += static_cast<char>(0xA1 + c - 0xFF61);
    } else if (c >= kFirstPairCharacter && c < kFirstPairCharacter + kOwnLeadBytes * kSecondBytes) {
      const unsigned place = c - kFirstPairCharacter;
      const unsigned second = place % kSecondBytes;
      bytes += static_cast<char>(LeadOfIndex(place / kSecondBytes));
      bytes += static_cast<char>(second < 0x3F ? 0x40 + second : 0x41 + second);
    } else {
      bytes += '?';
    }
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
    if (code_page_ == kFakeDoubleByteCodePage || code_page_ == kFakeDoubleByteAnyTrailCodePage) {
      return DecodeFakeDoubleByte(bytes, code_page_ == kFakeDoubleByteAnyTrailCodePage);
    }
    return std::nullopt;
  }

  std::string Encode(std::u16string_view text) const override {
    // The lone surrogates are read at each call, so that a test may change them after the
    // converter was opened.
    if (code_page_ == kCodePageUtf8) return EncodeUtf8(text, services_.utf8_lone_surrogates);
    if (code_page_ == kFakeAnsiCodePage) return EncodeFakeAnsi(text);
    if (code_page_ == kLatin1CodePage) return EncodeLatin1(text);
    if (code_page_ == kFakeDoubleByteCodePage || code_page_ == kFakeDoubleByteAnyTrailCodePage) {
      return EncodeFakeDoubleByte(text);
    }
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
                      code_page == kLatin1CodePage || code_page == kFakeDoubleByteCodePage ||
                      code_page == kFakeDoubleByteAnyTrailCodePage;
  if (!usable) throw MakeOSError(kInvalidParameter, errors_.ErrorText(kInvalidParameter));
  return std::make_unique<FakeConverter>(*this, code_page);
}

}  // namespace addkvqs::testing
