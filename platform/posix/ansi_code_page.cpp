/*
 * Turns a locale name into a Windows code page number, and finds that name in the environment. The
 * name is lowered and cut into language, territory and modifier. Cases that need more than the
 * language are tried first, then the table by language alone, then 1252.
 */
#include "platform/posix/ansi_code_page.h"

#include <cstdlib>
#include <string>

namespace addkvqs::posix {
namespace {

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

struct LanguageCodePage {
  std::string_view language;
  std::uint32_t code_page;
};

constexpr LanguageCodePage kCodePages[] = {
    {"ja", 932},  {"zh", 936},  {"ko", 949},  {"th", 874},  {"cs", 1250}, {"hu", 1250},
    {"pl", 1250}, {"ro", 1250}, {"hr", 1250}, {"sk", 1250}, {"sl", 1250}, {"sq", 1250},
    {"bs", 1250}, {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"mk", 1251},
    {"sr", 1251}, {"kk", 1251}, {"el", 1253}, {"tr", 1254}, {"az", 1254}, {"he", 1255},
    {"ar", 1256}, {"fa", 1256}, {"ur", 1256}, {"et", 1257}, {"lv", 1257}, {"lt", 1257},
    {"vi", 1258},
};

}  // namespace

std::uint32_t AnsiCodePageForLocale(std::string_view locale) {
  const std::string name = Lowered(locale);
  // language[_territory][.codeset][@modifier]
  const std::size_t modifier_at = name.find('@');
  const std::string modifier =
      modifier_at == std::string::npos ? std::string() : name.substr(modifier_at + 1);
  // Cuts at whichever mark comes first: "sr_rs.utf-8@latin" and "sr_rs@latin" both leave "sr_rs".
  // With neither mark, npos keeps the whole name.
  const std::string head = name.substr(0, name.find_first_of(".@"));
  const std::size_t territory_at = head.find('_');
  const std::string language = head.substr(0, territory_at);
  const std::string territory =
      territory_at == std::string::npos ? std::string() : head.substr(territory_at + 1);

  // Must precede the table, whose "zh" entry would give 936 for these territories too.
  if (language == "zh" && (territory == "tw" || territory == "hk" || territory == "mo")) {
    return 950;
  }
  if (language == "sr" && modifier == "latin") return 1250;
  for (const auto& entry : kCodePages) {
    if (entry.language == language) return entry.code_page;
  }
  return 1252;
}

std::string_view LocaleFromEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    // An empty variable counts as unset, so the search goes on. The view points into the
    // environment's own storage and holds only until that variable changes.
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace addkvqs::posix
