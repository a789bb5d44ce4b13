#include "common/utf.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "common/text.h"

namespace addkvqs {
namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;

// Decodes one sequence at the start of `bytes`. Returns its length and sets
// `code_point` when it is well-formed; otherwise returns the negated length of
// its maximal ill-formed subpart (at least 1).
int DecodeOne(std::string_view bytes, std::uint32_t& code_point) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  }
  int length;
  std::uint8_t low = 0x80;  // range of the second byte
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<std::size_t>(i) >= bytes.size()) return -i;
    const std::uint8_t next = byte(i);
    const std::uint8_t min = i == 1 ? low : 0x80;
    const std::uint8_t max = i == 1 ? high : 0xBF;
    if (next < min || next > max) return -i;
    code_point = (code_point << 6) | (next & 0x3F);
  }
  return length;
}

// Writes one code point as UTF-16 at `out`; returns the position after it.
char16_t* PutCodePoint(char16_t* out, std::uint32_t code_point) {
  if (code_point < 0x10000) {
    *out++ = static_cast<char16_t>(code_point);
  } else {
    code_point -= 0x10000;
    *out++ = static_cast<char16_t>(0xD800 + (code_point >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
  }
  return out;
}

// Writes one code point as UTF-8 at `out`; returns the position after it.
char* PutUtf8(char* out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    *out++ = static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code_point >> 6));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (code_point >> 12));
    *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (code_point >> 18));
    *out++ = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return out;
}

// The eight bytes at `at`, of bytes or of code units, as one word.
std::uint64_t Word(const void* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The high bit of every byte of a word.
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Whether the eight bytes at `bytes` are all ASCII.
bool IsAsciiWord(const char* bytes) {
  return (Word(bytes) & kHighBits) == 0;
}

// `size` ASCII bytes as as many code units.
template <int size>
void WidenAsciiBlock(const char* bytes, char16_t* out) {
  unsigned char block[size];
  std::memcpy(block, bytes, size);
  for (int k = 0; k < size; ++k) out[k] = block[k];
}

// `size` ASCII code units as as many bytes, through a copy of their own, so
// that stores to `out` cannot change them and the compiler takes them at once.
template <int size>
void NarrowAsciiBlock(const char16_t* units, char* out) {
  char16_t block[size];
  std::memcpy(block, units, sizeof block);
  for (int k = 0; k < size; ++k) out[k] = static_cast<char>(block[k]);
}

// Shared loop of the decoders; `on_invalid` receives each ill-formed run and
// where to write, and answers where it stopped writing, or nullptr to give
// up. Every byte gives at most one code unit, so the text never needs more
// room than there are bytes.
template <typename OnInvalid>
bool DecodeUtf8Into(std::string_view bytes, std::u16string& text, OnInvalid on_invalid) {
  text.resize(bytes.size());
  char16_t* out = text.data();
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Runs of ASCII are by far the most common; copy them without decoding,
    // sixteen and then eight at a time where they last. The bytes go
    // through a copy of their own: stores to the text could otherwise change
    // them, as far as the compiler knows, and it would copy one by one.
    while (i + 16 <= bytes.size() && IsAsciiWord(bytes.data() + i) &&
           IsAsciiWord(bytes.data() + i + 8)) {
      WidenAsciiBlock<16>(bytes.data() + i, out);
      out += 16;
      i += 16;
    }
    while (i + 8 <= bytes.size() && IsAsciiWord(bytes.data() + i)) {
      WidenAsciiBlock<8>(bytes.data() + i, out);
      out += 8;
      i += 8;
    }
    // Then one by one up to the next byte that is not ASCII, which is
    // fewer than eight bytes away.
    while (i < bytes.size() && static_cast<std::uint8_t>(bytes[i]) < 0x80) {
      *out++ = static_cast<char16_t>(bytes[i++]);
    }
    if (i == bytes.size()) break;
    std::uint32_t code_point = 0;
    const int length = DecodeOne(bytes.substr(i), code_point);
    if (length > 0) {
      out = PutCodePoint(out, code_point);
      i += static_cast<std::size_t>(length);
    } else {
      out = on_invalid(bytes.substr(i, static_cast<std::size_t>(-length)), out);
      if (out == nullptr) return false;
      i += static_cast<std::size_t>(-length);
    }
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return true;
}

}  // namespace

bool IsWellFormedUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    while (i + 8 <= bytes.size() && IsAsciiWord(bytes.data() + i)) i += 8;
    if (i == bytes.size()) break;
    std::uint32_t code_point = 0;
    const int length = DecodeOne(bytes.substr(i), code_point);
    if (length <= 0) return false;
    i += static_cast<std::size_t>(length);
  }
  return true;
}

bool WidenAscii(std::string_view bytes, std::u16string& text) {
  const std::size_t size = bytes.size();
  text.resize(size);
  char16_t* const out = text.data();
  // Sixteen bytes at a time, their high bits gathered a word at a time;
  // the last sixteen are taken as a block too, over some taken already.
  std::uint64_t high = 0;
  const auto widen_block = [&](std::size_t at) {
    high |= Word(bytes.data() + at) | Word(bytes.data() + at + 8);
    WidenAsciiBlock<16>(bytes.data() + at, out + at);
  };
  if (size >= 16) {
    for (std::size_t i = 0; i + 16 <= size; i += 16) widen_block(i);
    widen_block(size - 16);
  } else {
    for (std::size_t i = 0; i < size; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      high |= byte;
      out[i] = byte;
    }
  }
  return (high & kHighBits) == 0;
}

std::optional<std::u16string> DecodeUtf8Strict(std::string_view bytes) {
  std::u16string text;
  const auto give_up = [](std::string_view, char16_t*) -> char16_t* { return nullptr; };
  if (!DecodeUtf8Into(bytes, text, give_up)) return std::nullopt;
  return text;
}

std::u16string DecodeUtf8Lenient(std::string_view bytes, InvalidUtf8 policy) {
  std::u16string text;
  DecodeUtf8LenientInto(bytes, policy, text);
  return text;
}

void DecodeUtf8LenientInto(std::string_view bytes, InvalidUtf8 policy, std::u16string& text) {
  DecodeUtf8Into(bytes, text, [&](std::string_view run, char16_t* out) {
    if (policy == InvalidUtf8::kReplace) {
      *out++ = kReplacementCharacter;
    } else {
      for (char b : run) *out++ = static_cast<char16_t>(0xDC00 + static_cast<std::uint8_t>(b));
    }
    return out;
  });
}

std::size_t Utf8SizeOfWellFormed(std::u16string_view text) {
  // Two bytes for each half of a pair, three for any other unit above
  // U+07FF.
  // Counted in plain sums without branches, in 16-bit counters over a
  // stretch that cannot overflow them, so that the compiler takes many
  // units at a time.
  constexpr std::size_t kStretch = 0x7FFF;
  std::size_t size = text.size();
  for (std::size_t begin = 0; begin < text.size(); begin += kStretch) {
    const std::size_t end = std::min(text.size(), begin + kStretch);
    std::uint16_t extra = 0;
    for (std::size_t i = begin; i < end; ++i) {
      const char16_t c = text[i];
      extra = static_cast<std::uint16_t>(extra + (c >= 0x80) +
                                         ((c >= 0x800) & ((c & 0xF800) != 0xD800)));
    }
    size += extra;
  }
  return size;
}

bool NarrowAscii(std::u16string_view text, char* out) {
  const std::size_t size = text.size();
  const char16_t* const units = text.data();
  // As WidenAscii: blocks of sixteen, or words of four for a short text, the
  // last one over some taken already.
  std::uint64_t high = 0;
  const auto narrow_block = [&](std::size_t at) {
    high |= Word(units + at) | Word(units + at + 4) | Word(units + at + 8) | Word(units + at + 12);
    NarrowAsciiBlock<16>(units + at, out + at);
  };
  const auto narrow_word = [&](std::size_t at) {
    high |= Word(units + at);
    NarrowAsciiBlock<4>(units + at, out + at);
  };
  if (size >= 16) {
    for (std::size_t i = 0; i + 16 <= size; i += 16) narrow_block(i);
    narrow_block(size - 16);
  } else if (size >= 4) {
    for (std::size_t i = 0; i + 4 <= size; i += 4) narrow_word(i);
    narrow_word(size - 4);
  } else {
    for (std::size_t i = 0; i < size; ++i) {
      high |= units[i];
      out[i] = static_cast<char>(units[i]);
    }
  }
  return (high & kNotAsciiUnitBits) == 0;
}

std::size_t NarrowAsciiBlocks(std::u16string_view text, char* out) {
  // The high bits are looked at a word at a time.
  const char16_t* const units = text.data();
  std::size_t i = 0;
  for (; i + 16 <= text.size(); i += 16) {
    const std::uint64_t high =
        Word(units + i) | Word(units + i + 4) | Word(units + i + 8) | Word(units + i + 12);
    if ((high & kNotAsciiUnitBits) != 0) break;
    NarrowAsciiBlock<16>(units + i, out + i);
  }
  return i;
}

char* EncodeUtf8Into(std::u16string_view text, LoneSurrogate policy, char* out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Runs of ASCII are by far the most common: a block at a time where they
    // last, then one by one.
    const std::size_t run = NarrowAsciiBlocks(text.substr(i), out);
    out += run;
    i += run;
    while (i < text.size() && text[i] < 0x80) *out++ = static_cast<char>(text[i++]);
    if (i == text.size()) break;
    const char16_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      out = PutUtf8(out, 0x10000 + ((c - 0xD800u) << 10) + (text[i + 1] - 0xDC00u));
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      if (policy == LoneSurrogate::kUnescape && c >= 0xDC80 && c <= 0xDCFF) {
        *out++ = static_cast<char>(c - 0xDC00);
      } else {
        out = PutUtf8(out, kReplacementCharacter);
      }
    } else {
      out = PutUtf8(out, c);
    }
  }
  return out;
}

std::string EncodeUtf8(std::u16string_view text, LoneSurrogate policy) {
  // Room for the worst case is counted first, so that a large text is not
  // held twice over: three bytes a code unit above U+07FF, which also covers
  // a pair (four for two) and a lone surrogate (U+FFFD, or one byte).
  std::size_t size = text.size();
  for (const char16_t c : text) size += static_cast<std::size_t>(c >= 0x80) + (c >= 0x800);
  std::string bytes(size, '\0');
  char* const end = EncodeUtf8Into(text, policy, bytes.data());
  bytes.resize(static_cast<std::size_t>(end - bytes.data()));
  return bytes;
}

std::u16string DecodeUtf16(std::string_view bytes, ByteOrder order) {
  std::u16string text;
  DecodeUtf16Into(bytes, order, text);
  return text;
}

void DecodeUtf16Into(std::string_view bytes, ByteOrder order, std::u16string& text) {
  text.resize(bytes.size() / 2);
  const int first = order == ByteOrder::kLittleEndian ? 0 : 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto low = static_cast<std::uint8_t>(bytes[2 * i + first]);
    const auto high = static_cast<std::uint8_t>(bytes[2 * i + 1 - first]);
    text[i] = static_cast<char16_t>(low | (high << 8));
  }
}

void EncodeUtf16Into(std::u16string_view text, ByteOrder order, char* out) {
  // In the machine's own order the code units are the bytes.
  const bool native =
      (order == ByteOrder::kLittleEndian) == (std::endian::native == std::endian::little);
  if (native) {
    if (!text.empty()) std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
    return;
  }
  const int first = order == ByteOrder::kLittleEndian ? 0 : 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out[2 * i + first] = static_cast<char>(text[i] & 0xFF);
    out[2 * i + 1 - first] = static_cast<char>(text[i] >> 8);
  }
}

std::string EncodeUtf16(std::u16string_view text, ByteOrder order) {
  std::string bytes(text.size() * 2, '\0');
  EncodeUtf16Into(text, order, bytes.data());
  return bytes;
}

}  // namespace addkvqs
