// Working through a large text in pieces of about a mebibyte that each end
// after a line feed, so that only one piece is held converted at a time. A
// line feed is one byte in UTF-8 and in every ANSI code page, and no
// character goes on past it: where a conversion takes it for the second
// byte of a lead byte before it (Windows does, in a double-byte code page),
// that character ends with it. So such pieces convert as the whole does.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace addkvqs {

// Hands `check` the pieces in order; true when every piece passed.
template <typename Check>
bool EveryPieceEndingAfterLineFeed(std::string_view bytes, Check check) {
  constexpr std::size_t kPiece = 1 << 20;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n', std::min(kPiece, bytes.size()) - 1);
    end = end == std::string_view::npos ? bytes.size() : end + 1;
    if (!check(bytes.substr(0, end))) return false;
    bytes.remove_prefix(end);
  }
  return true;
}

}  // namespace addkvqs
