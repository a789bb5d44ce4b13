/*
 * Checks how a locale name is mapped to an ANSI code page number, and which environment variable
 * supplies that name. The mapping is tested as a plain table of inputs and results. The lookup
 * reads process-wide variables, so each of its cases runs inside an Environment object that sets
 * LC_ALL, LC_CTYPE and LANG and restores them when it goes out of scope.
 */
#include "platform/posix/ansi_code_page.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace addkvqs::posix {
namespace {

TEST(AnsiCodePageForLocale, FollowsTheLanguageTerritoryAndModifier) {
  // The language must match as a whole: ja gives 932, but jav_ID and japanese fall to 1252.
  // Chinese also depends on the territory, with TW, HK and MO giving 950 and the others here 936.
  // The latin modifier moves sr from 1251 to 1250 but leaves be at 1251.
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"ja_JP.UTF-8", 932},
      {"ja", 932},
      {"zh_CN.UTF-8", 936},
      {"zh_SG.GBK", 936},
      {"zh.UTF-8", 936},
      {"zh_TW.UTF-8", 950},
      {"zh_HK.Big5-HKSCS", 950},
      {"zh_MO", 950},
      {"ko_KR.EUC-KR", 949},
      {"th_TH.TIS-620", 874},
      {"cs_CZ.UTF-8", 1250},
      {"hu_HU", 1250},
      {"pl_PL", 1250},
      {"ro_RO", 1250},
      {"hr_HR", 1250},
      {"sk_SK", 1250},
      {"sl_SI", 1250},
      {"sq_AL", 1250},
      {"bs_BA", 1250},
      {"sr_RS@latin", 1250},
      {"sr_RS.UTF-8@latin", 1250},
      {"sr@latin", 1250},
      {"sr_RS", 1251},
      {"sr_ME.UTF-8", 1251},
      {"ru_RU.UTF-8", 1251},
      {"uk_UA", 1251},
      {"be_BY", 1251},
      {"be_BY@latin", 1251},
      {"bg_BG", 1251},
      {"mk_MK", 1251},
      {"kk_KZ", 1251},
      {"el_GR.UTF-8", 1253},
      {"tr_TR.UTF-8", 1254},
      {"az_AZ", 1254},
      {"he_IL", 1255},
      {"ar_EG.UTF-8", 1256},
      {"fa_IR", 1256},
      {"ur_PK", 1256},
      {"et_EE", 1257},
      {"lv_LV", 1257},
      {"lt_LT", 1257},
      {"vi_VN", 1258},
      // Everything else.
      {"en_US.UTF-8", 1252},
      {"de_DE@euro", 1252},
      {"C", 1252},
      {"POSIX", 1252},
      {"C.UTF-8", 1252},
      {"", 1252},
      {"jav_ID", 1252},
      {"japanese", 1252},
      {"uz_UZ@cyrillic", 1252},
      {"ca_ES@valencia", 1252},
      {"zhx_TW", 1252},
      // Letter case does not count.
      {"JA_jp.utf8", 932},
      {"ZH_tw", 950},
      {"zh_tw.big5", 950},
      {"SR_rs@LATIN", 1250},
      {"Ru_RU", 1251},
  };
  for (const auto& [locale, code_page] : cases) {
    SCOPED_TRACE(locale);
    EXPECT_EQ(AnsiCodePageForLocale(locale), code_page);
  }
}

// Sets the three variables for the life of the object and puts the old
// values back afterwards.
class Environment {
 public:
  // An empty optional removes the variable, while an empty string sets it to nothing; the lookup
  // is tested with both.
  Environment(std::optional<std::string> lc_all, std::optional<std::string> lc_ctype,
              std::optional<std::string> lang) {
    Set("LC_ALL", lc_all);
    Set("LC_CTYPE", lc_ctype);
    Set("LANG", lang);
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) Put(name, value);
  }

 private:
  void Set(const char* name, const std::optional<std::string>& value) {
    const char* old = getenv(name);
    // The old value is copied into a string before Put runs, since the pointer from getenv may not
    // survive a change to the environment. A variable that was unset is saved as nullopt, so the
    // destructor unsets it again.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    Put(name, value);
  }
  static void Put(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      // The final 1 makes setenv replace a value that is already there.
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(LocaleFromEnvironment, TakesTheFirstOfLcAllLcCtypeAndLangThatIsSetAndNotEmpty) {
  struct Case {
    std::optional<std::string> lc_all, lc_ctype, lang;
    std::string locale;
  };
  // An empty variable is passed over just like an unset one: with LC_ALL empty and LC_CTYPE ru_RU,
  // the result is ru_RU. When none has text, the result is an empty string.
  const Case cases[] = {
      {"ja_JP.UTF-8", "ru_RU", "el_GR", "ja_JP.UTF-8"},
      {std::nullopt, "ru_RU", "el_GR", "ru_RU"},
      {"", "ru_RU", "el_GR", "ru_RU"},
      {"", "", "el_GR", "el_GR"},
      {std::nullopt, std::nullopt, "el_GR", "el_GR"},
      {std::nullopt, std::nullopt, std::nullopt, ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // This needs a name: an unnamed temporary would restore the old values before the lookup
    // below.
    Environment environment(c.lc_all, c.lc_ctype, c.lang);
    EXPECT_EQ(std::string(LocaleFromEnvironment()), c.locale);
  }
}

}  // namespace
}  // namespace addkvqs::posix
