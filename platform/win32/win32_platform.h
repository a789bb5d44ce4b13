// The roles of a Windows system, made once at program start.
#pragma once

#include <cstdint>

#include "platform/system_platform.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_process.h"
#include "platform/win32/win32_std_streams.h"
#include "platform/win32/win32_system_errors.h"
#include "platform/win32/win32_text_services.h"

namespace addkvqs::win32 {

class Win32Platform final : public SystemPlatform {
 public:
  Win32Platform();

  Platform Roles() override { return {files_, text_, streams_, process_, errors_}; }

 private:
  // Read once at start: the console streams and the history file use the
  // same number for the whole run.
  const std::uint32_t ansi_code_page_;
  Win32FileSystem files_;
  Win32TextServices text_;
  Win32StdStreams streams_;
  Win32Process process_;
  Win32SystemErrors errors_;
};

}  // namespace addkvqs::win32
