// Conversions between a Windows code page and UTF-16 on POSIX: UTF-8 by the
// tool's own codec, the other code pages through ICU's tables of the
// Windows code pages.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text_services.h"

namespace addkvqs::posix {

// The ICU converter name for a code page, or nothing when there is none.
std::optional<std::string_view> ConverterNameFor(std::uint32_t code_page);

// The converter of a code page, or nullptr when there is none.
// UTF-8 decodes strictly or with U+FFFD for bad bytes, and encodes the lone
// surrogates that carry the stray bytes of file names back as those bytes.
// A table's code page decodes bytes without a mapping to the table's
// substitute character, strict or not, and encodes characters it cannot
// hold as a best-fit character where the table has one, else as "?".
std::unique_ptr<CodePageConverter> OpenCodePageConverter(std::uint32_t code_page);

// Every code unit to its simple lower-case form; surrogates and code units
// without one stay.
void LowerCaseCodeUnits(std::u16string& text);

}  // namespace addkvqs::posix
