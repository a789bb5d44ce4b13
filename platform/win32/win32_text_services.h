// The text services on Windows: the system's lower-casing and code pages.
#pragma once

#include "platform/text_services.h"

namespace addkvqs::win32 {

class Win32TextServices final : public TextServices {
 public:
  // The ANSI code page as read once at start.
  explicit Win32TextServices(std::uint32_t ansi_code_page) : ansi_code_page_(ansi_code_page) {}

  void LowerCase(std::u16string& text) override;
  std::uint32_t AnsiCodePage() override { return ansi_code_page_; }
  std::unique_ptr<CodePageConverter> OpenCodePage(std::uint32_t code_page) override;

 private:
  std::uint32_t ansi_code_page_;
};

}  // namespace addkvqs::win32
