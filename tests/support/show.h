// Printable forms of texts and bytes for the traces of table-driven tests.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace addkvqs::testing {

// ASCII as it is; every other code unit, and control characters, as \uXXXX.
inline std::string Show(std::u16string_view text) {
  std::string shown;
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      shown += escape;
    }
  }
  return shown;
}

// Every byte as two hex digits.
inline std::string ShowBytes(std::string_view bytes) {
  std::string shown;
  for (char b : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned>(static_cast<unsigned char>(b)));
    shown += hex;
  }
  return shown;
}

}  // namespace addkvqs::testing
