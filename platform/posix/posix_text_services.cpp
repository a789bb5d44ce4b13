// The text services on POSIX systems: ICU's lower-casing and converters,
// and the ANSI code page the locale stands for.
#include "common/text.h"
#include "platform/posix/ansi_code_page.h"
#include "platform/posix/code_page_converter.h"
#include "platform/posix/posix_errors.h"
#include "platform/system_platform.h"

namespace addkvqs {

std::uint32_t ReadAnsiCodePage() {
  return posix::AnsiCodePageForLocale(posix::LocaleFromEnvironment());
}

void SystemTextServices::LowerCase(std::u16string& text) {
  posix::LowerCaseCodeUnits(text);
}

std::unique_ptr<CodePageConverter> SystemTextServices::OpenCodePage(std::uint32_t code_page) {
  std::unique_ptr<CodePageConverter> converter = posix::OpenCodePageConverter(code_page);
  // EINVAL, as the system's own conversions answer for a code page they
  // do not know.
  if (!converter) posix::ThrowErrno(EINVAL);
  return converter;
}

}  // namespace addkvqs
