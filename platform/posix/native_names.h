// File names on POSIX are bytes, taken as UTF-8. A name that is not valid
// UTF-8 is carried without loss: each stray byte b becomes the lone surrogate
// U+DC00 + b and turns back into the same byte.
#pragma once

#include <string>
#include <string_view>

#include "common/utf.h"

namespace addkvqs::posix {

inline std::u16string FromNative(std::string_view bytes) {
  return DecodeUtf8Lenient(bytes, InvalidUtf8::kEscape);
}

// The same into `text`, reusing its room.
inline void FromNativeInto(std::string_view bytes, std::u16string& text) {
  // Most names are ASCII, which reads the same in every form.
  if (!WidenAscii(bytes, text)) DecodeUtf8LenientInto(bytes, InvalidUtf8::kEscape, text);
}

inline std::string ToNative(std::u16string_view text) {
  return EncodeUtf8(text, LoneSurrogate::kUnescape);
}

}  // namespace addkvqs::posix
