#include "platform/posix/posix_text_services.h"

#include <cerrno>

#include "common/text.h"
#include "platform/posix/code_page_converter.h"
#include "platform/posix/native_names.h"

namespace addkvqs::posix {

void PosixTextServices::LowerCase(std::u16string& text) {
  LowerCaseCodeUnits(text);
}

std::unique_ptr<CodePageConverter> PosixTextServices::OpenCodePage(std::uint32_t code_page) {
  std::unique_ptr<CodePageConverter> converter = OpenCodePageConverter(code_page);
  // EINVAL, as the system's own conversions answer for a code page they
  // do not know.
  if (!converter) ThrowErrno(EINVAL);
  return converter;
}

}  // namespace addkvqs::posix
