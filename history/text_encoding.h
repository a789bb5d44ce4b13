// The four encodings of the history file with their byte-order marks, and
// the conversions between their bytes and UTF-16 text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace addkvqs {

// The codec reaches the ANSI code page through the platform.
class Platform;

enum class TextEncoding { kAnsi, kUtf8, kUtf16LE, kUtf16BE };

struct DetectedEncoding {
  TextEncoding encoding;
  std::size_t mark_length;
};

// EF BB BF, then FF FE, then FE FF; no mark means ANSI.
DetectedEncoding DetectByteOrderMark(std::string_view bytes);

class TextCodec {
 public:
  // Reads the ANSI code page; raises EEncodingError "Invalid code page" when
  // the system cannot convert with it.
  explicit TextCodec(Platform& platform);

  // The mark a save writes; ANSI has one only where its code page does.
  std::string_view ByteOrderMark(TextEncoding encoding) const;
  // The text of the bytes after the mark, or nothing when they cannot be
  // decoded.
  std::optional<std::u16string> Decode(TextEncoding encoding, std::string_view bytes) const;
  std::string Encode(TextEncoding encoding, std::u16string_view text) const;
  // True when every byte on its own reads as one character that writes back
  // as that byte: then any ANSI text of that code page round-trips, and the
  // loaded bytes need no check of their own.
  bool EveryAnsiByteRoundTrips() const;

 private:
  Platform& platform_;
  std::uint32_t ansi_code_page_;
};

}  // namespace addkvqs
