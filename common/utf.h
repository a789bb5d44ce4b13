// The Unicode codecs the tool needs: UTF-8 (strict, lenient and with stray
// bytes carried as lone surrogates) and UTF-16 of both byte orders.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace addkvqs {

// What a lenient UTF-8 decoder does with bytes that are not well-formed.
enum class InvalidUtf8 {
  kReplace,  // each maximal ill-formed run becomes U+FFFD
  kEscape,   // each such byte b becomes the lone surrogate U+DC00 + b
};

// What the UTF-8 encoder does with a surrogate that is not part of a pair.
enum class LoneSurrogate {
  kReplace,   // becomes U+FFFD
  kUnescape,  // U+DC80..U+DCFF become the byte they carry, others U+FFFD
};

// Well-formed UTF-8 as the Unicode standard defines it, or nothing.
std::optional<std::u16string> DecodeUtf8Strict(std::string_view bytes);
// Whether DecodeUtf8Strict gives a text, without making it.
bool IsWellFormedUtf8(std::string_view bytes);
// Where every byte is ASCII, the bytes as as many code units into `text`,
// whose room is reused; false otherwise, with `text` undefined.
bool WidenAscii(std::string_view bytes, std::u16string& text);
// Where every unit is ASCII, the text's units as as many bytes into `out`,
// which has the room; false otherwise, with those bytes undefined.
bool NarrowAscii(std::u16string_view text, char* out);
// The text's units as bytes, from its start for as long as blocks of ASCII
// last, a block of sixteen at a time; answers how many were put.
std::size_t NarrowAsciiBlocks(std::u16string_view text, char* out);
std::u16string DecodeUtf8Lenient(std::string_view bytes, InvalidUtf8 policy);
// The same into `text`, whose room is reused.
void DecodeUtf8LenientInto(std::string_view bytes, InvalidUtf8 policy, std::u16string& text);
std::string EncodeUtf8(std::u16string_view text, LoneSurrogate policy);
// The size of EncodeUtf8 of `text` where it holds no lone surrogate.
std::size_t Utf8SizeOfWellFormed(std::u16string_view text);
// EncodeUtf8 into `out`, which has the room; answers the end of the bytes.
char* EncodeUtf8Into(std::u16string_view text, LoneSurrogate policy, char* out);

enum class ByteOrder { kLittleEndian, kBigEndian };

// Every two bytes make one code unit, copied without any check; a last odd
// byte is ignored.
std::u16string DecodeUtf16(std::string_view bytes, ByteOrder order);
// The same into `text`, reusing its room.
void DecodeUtf16Into(std::string_view bytes, ByteOrder order, std::u16string& text);
std::string EncodeUtf16(std::u16string_view text, ByteOrder order);
// EncodeUtf16 into `out`, which has room for two bytes a code unit.
void EncodeUtf16Into(std::u16string_view text, ByteOrder order, char* out);

}  // namespace addkvqs
