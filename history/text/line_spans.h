// Lines as spans of one text: where each line begins and how long it is,
// counted in the text's own units (bytes, or UTF-16 code units), so that a
// history holds its lines without an object of their own.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace addkvqs {

// A history file is under 2 GiB and every unit of it is at least a byte, so
// 32 bits hold any position and length within its text.
struct LineSpan {
  std::uint32_t begin;
  std::uint32_t length;
};

struct CutSpans {
  std::vector<LineSpan> lines;
  // 0 when the text holds no NUL; else the 1-based number of the line in
  // which the first NUL stands (as CutLines counts it).
  std::size_t nul_line = 0;
  // Every line ended with CR LF and nothing followed the last one: then the
  // text is exactly its lines joined with CR LF.
  bool every_line_ends_with_crlf = true;
};

// A unit that ends a line (CR, LF) or the text (NUL).
inline bool IsLineStop(std::uint32_t unit) {
  return unit == 0 || unit == '\r' || unit == '\n';
}

// The one rule that cuts a text into lines (CutLines cuts by it too), over
// `size` units, each read as `unit_at(i)`: CR LF, a lone CR and a lone LF
// end a line; the first NUL ends the text. `line_end(i)` answers the first position from `i` on
// that holds a CR, an LF or a NUL, or `size`. The spans go into `reused`, emptied first, whose
// memory is reused.
template <typename UnitAt, typename LineEnd>
CutSpans CutIntoSpans(std::size_t size, UnitAt unit_at, LineEnd line_end,
                      std::vector<LineSpan> reused = {}) {
  CutSpans cut;
  cut.lines = std::move(reused);
  cut.lines.clear();
  const auto at = [&](std::size_t k) -> std::uint32_t { return k < size ? unit_at(k) : 0; };
  std::size_t i = 0;
  while (at(i) != 0) {
    const std::size_t begin = i;
    i = line_end(i);
    cut.lines.push_back({static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(i - begin)});
    const bool crlf = at(i) == '\r' && at(i + 1) == '\n';
    if (!crlf) cut.every_line_ends_with_crlf = false;
    if (at(i) == '\r') ++i;
    if (at(i) == '\n') ++i;
  }
  if (i < size) {
    cut.every_line_ends_with_crlf = false;
    // Stopped at a NUL: it stands in the last line taken if that line ran
    // up to it, else at the start of the next line.
    const bool mid_line = !cut.lines.empty() && i > 0 && at(i - 1) != '\r' && at(i - 1) != '\n';
    cut.nul_line = cut.lines.size() + (mid_line ? 0 : 1);
  }
  return cut;
}

template <typename UnitAt>
CutSpans CutIntoSpans(std::size_t size, UnitAt unit_at, std::vector<LineSpan> reused = {}) {
  return CutIntoSpans(
      size, unit_at,
      [&](std::size_t i) {
        while (i < size && !IsLineStop(unit_at(i))) ++i;
        return i;
      },
      std::move(reused));
}

// The same over units of one or two bytes (UTF-16 code units in the
// machine's own byte order), which it goes through a word of them at a time.
template <typename Unit>
CutSpans CutUnitsIntoSpans(std::string_view bytes, std::vector<LineSpan> reused) {
  static_assert(sizeof(Unit) == 1 || sizeof(Unit) == 2);
  constexpr std::size_t kPerWord = sizeof(std::uint64_t) / sizeof(Unit);
  constexpr std::uint64_t kOnes = sizeof(Unit) == 1 ? 0x0101010101010101ull : 0x0001000100010001ull;
  constexpr std::uint64_t kHighBits = kOnes << (8 * sizeof(Unit) - 1);
  const std::size_t size = bytes.size() / sizeof(Unit);
  const auto unit_at = [&](std::size_t i) -> std::uint32_t {
    Unit unit;
    std::memcpy(&unit, bytes.data() + i * sizeof(Unit), sizeof unit);
    return unit;
  };
  // A high bit for every unit below 0x0E, where CR, LF and NUL are.
  const auto low_units = [&](std::size_t i) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i * sizeof(Unit), sizeof word);
    return (word - 0x0E * kOnes) & ~word & kHighBits;
  };
  const auto line_end = [&](std::size_t i) {
    // Two words at a time over the long runs between line breaks.
    while (i + 2 * kPerWord <= size && (low_units(i) | low_units(i + kPerWord)) == 0) {
      i += 2 * kPerWord;
    }
    for (; i + kPerWord <= size; i += kPerWord) {
      // The lowest mark is a unit below 0x0E; those above it may stand for
      // one too (a borrow), but CR, LF and NUL are always marked.
      for (std::uint64_t low = low_units(i); low != 0; low &= low - 1) {
        const std::size_t at =
            i + static_cast<std::size_t>(std::countr_zero(low)) / (8 * sizeof(Unit));
        if (IsLineStop(unit_at(at))) return at;
      }
    }
    while (i < size && !IsLineStop(unit_at(i))) ++i;
    return i;
  };
  return CutIntoSpans(size, unit_at, line_end, std::move(reused));
}

inline CutSpans CutBytesIntoSpans(std::string_view text, std::vector<LineSpan> reused = {}) {
  return CutUnitsIntoSpans<std::uint8_t>(text, std::move(reused));
}

inline CutSpans CutNativeUnitsIntoSpans(std::string_view bytes, std::vector<LineSpan> reused = {}) {
  return CutUnitsIntoSpans<std::uint16_t>(bytes, std::move(reused));
}

}  // namespace addkvqs
