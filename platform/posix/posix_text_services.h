// The text services on POSIX systems: ICU's lower-casing and converters,
// and the ANSI code page the locale stands for.
#pragma once

#include "platform/text_services.h"

namespace addkvqs::posix {

class PosixTextServices final : public TextServices {
 public:
  // The ANSI code page is the locale's, read once at start.
  explicit PosixTextServices(std::uint32_t ansi_code_page) : ansi_code_page_(ansi_code_page) {}

  void LowerCase(std::u16string& text) override;
  std::uint32_t AnsiCodePage() override { return ansi_code_page_; }
  std::unique_ptr<CodePageConverter> OpenCodePage(std::uint32_t code_page) override;

 private:
  std::uint32_t ansi_code_page_;
};

}  // namespace addkvqs::posix
