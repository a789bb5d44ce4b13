#include "platform/win32/win32_platform.h"

#include "platform/win32/windows_api.h"

namespace addkvqs {

std::unique_ptr<SystemPlatform> MakeSystemPlatform(int /*argc*/, char** /*argv*/) {
  // The raw command line is taken from the system; main's split is not used.
  return std::make_unique<win32::Win32Platform>();
}

namespace win32 {

Win32Platform::Win32Platform()
    : ansi_code_page_(GetACP()), text_(ansi_code_page_), streams_(ansi_code_page_) {}

}  // namespace win32
}  // namespace addkvqs
