// Finds the first line that a save would not write back as it is held, so
// that a save never changes or drops what the history file holds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/text_encoding.h"

namespace addkvqs {

struct SaveCheckInput {
  const TextCodec& codec;
  TextEncoding encoding;
  const std::vector<std::u16string>& lines;
  std::size_t loaded_line_count;       // lines from this index on were appended
  std::size_t nul_line;                // where the loaded text was cut at a NUL, or 0
  std::string_view loaded_text_bytes;  // the loaded bytes after the mark
  std::u16string_view joined_text;     // the lines as one text
  std::string_view encoded_text;       // that text in the save's encoding
};

struct LossyLine {
  std::size_t line;  // 1-based
  bool at_nul;       // the loaded text was cut there
};

std::optional<LossyLine> FindFirstLossyLine(const SaveCheckInput& input);

}  // namespace addkvqs
