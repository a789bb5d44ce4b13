// Conversions between a Windows code page and UTF-16 on POSIX, through ICU's
// tables of the Windows code pages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace addkvqs::posix {

// The converter name for a code page, or nothing when there is none.
std::optional<std::string_view> ConverterNameFor(std::uint32_t code_page);

bool CanConvert(std::uint32_t code_page);
// Bytes without a mapping become the converter's substitute character.
std::u16string DecodeCodePage(std::uint32_t code_page, std::string_view bytes);
// Characters the code page cannot hold become a best-fit character where the
// table has one, else "?".
std::string EncodeCodePage(std::uint32_t code_page, std::u16string_view text);

// Every code unit to its simple lower-case form; surrogates and code units
// without one stay.
void LowerCaseCodeUnits(std::u16string& text);

}  // namespace addkvqs::posix
