// The Windows ANSI code page that stands in for the system's on POSIX, taken
// from the user's locale settings.
#pragma once

#include <cstdint>
#include <string_view>

namespace addkvqs::posix {

// The code page a locale name implies ("ja_JP.UTF-8" gives 932), from its
// language, territory and modifier, letter case ignored; 1252 for every
// other name, C and POSIX included.
std::uint32_t AnsiCodePageForLocale(std::string_view locale);

// The locale name in force: the first of LC_ALL, LC_CTYPE and LANG that is
// set and not empty.
std::string_view LocaleFromEnvironment();

}  // namespace addkvqs::posix
