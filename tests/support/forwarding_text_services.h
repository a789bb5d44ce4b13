// Text services that hand every call to another's; a test derives from them
// to change one call, as a system with other lower-casing would.
#pragma once

#include "platform/text_services.h"

namespace addkvqs::testing {

class ForwardingTextServices : public TextServices {
 public:
  explicit ForwardingTextServices(TextServices& inner) : inner_(inner) {}

  void LowerCase(std::u16string& text) override { inner_.LowerCase(text); }
  std::uint32_t AnsiCodePage() override { return inner_.AnsiCodePage(); }
  std::unique_ptr<CodePageConverter> OpenCodePage(std::uint32_t code_page) override {
    return inner_.OpenCodePage(code_page);
  }

 private:
  TextServices& inner_;
};

}  // namespace addkvqs::testing
