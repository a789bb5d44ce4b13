#include "history/lossless_check.h"

#include <algorithm>

#include "common/text.h"
#include "history/lines.h"
#include "history/pieces.h"

namespace addkvqs {
namespace {

class EarliestLine {
 public:
  void Offer(std::size_t line, bool at_nul = false) {
    if (line != 0 && (!found_ || line < found_->line)) found_ = LossyLine{line, at_nul};
  }
  const std::optional<LossyLine>& Found() const { return found_; }

 private:
  std::optional<LossyLine> found_;
};

// The first index at which two lists of lines differ, as a line number.
std::size_t FirstDifferentLine(const std::vector<std::u16string>& a,
                               const std::vector<std::u16string>& b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    if (a[i] != b[i]) return i + 1;
  }
  return a.size() == b.size() ? 0 : common + 1;
}

// Lines that hold a lone surrogate: UTF-8 cannot hold one at all; UTF-16
// would, but a name appended with one came from bytes the name encoding of
// the system does not define, so the entry would name no file.
void OfferUnpairedSurrogates(const SaveCheckInput& input, EarliestLine& earliest) {
  const bool utf16 =
      input.encoding == TextEncoding::kUtf16LE || input.encoding == TextEncoding::kUtf16BE;
  for (std::size_t i = utf16 ? input.loaded_line_count : 0; i < input.lines.size(); ++i) {
    if (HasUnpairedSurrogate(input.lines[i])) {
      earliest.Offer(i + 1);
      return;
    }
  }
}

// Whether the encoded text decodes to the joined text, piece by piece.
bool DecodesBackUnchanged(const SaveCheckInput& input) {
  std::u16string_view rest = input.joined_text;
  return EveryPieceEndingAfterLineFeed(input.encoded_text,
                                       [&](std::string_view piece) {
                                         const std::optional<std::u16string> back =
                                             input.codec.Decode(TextEncoding::kAnsi, piece);
                                         if (!back || rest.substr(0, back->size()) != *back)
                                           return false;
                                         rest.remove_prefix(back->size());
                                         return true;
                                       }) &&
         rest.empty();
}

// Through a code page, text may not come back as it went in: a character the
// code page cannot hold is replaced, and bytes it does not map decode to a
// stand-in that encodes to other bytes. Only a text that fails is looked at
// line by line.
void OfferCodePageLosses(const SaveCheckInput& input, EarliestLine& earliest) {
  if (!DecodesBackUnchanged(input)) {
    const std::optional<std::u16string> back =
        input.codec.Decode(TextEncoding::kAnsi, input.encoded_text);
    earliest.Offer(FirstDifferentLine(CutLines(back.value_or(u"")).lines, input.lines));
  }

  if (input.codec.EveryAnsiByteRoundTrips()) return;
  const auto round_trips = [&](std::string_view bytes) {
    const std::optional<std::u16string> text = input.codec.Decode(TextEncoding::kAnsi, bytes);
    return text && input.codec.Encode(TextEncoding::kAnsi, *text) == bytes;
  };
  if (EveryPieceEndingAfterLineFeed(input.loaded_text_bytes, round_trips)) return;
  const auto byte_lines = CutByteLines(input.loaded_text_bytes).lines;
  for (std::size_t i = 0; i < byte_lines.size(); ++i) {
    if (!round_trips(byte_lines[i])) {
      earliest.Offer(i + 1);
      return;
    }
  }
  // The whole differs though no single line does: name the first.
  earliest.Offer(1);
}

}  // namespace

std::optional<LossyLine> FindFirstLossyLine(const SaveCheckInput& input) {
  EarliestLine earliest;
  earliest.Offer(input.nul_line, /*at_nul=*/true);
  OfferUnpairedSurrogates(input, earliest);
  if (input.encoding == TextEncoding::kAnsi) OfferCodePageLosses(input, earliest);
  return earliest.Found();
}

}  // namespace addkvqs
