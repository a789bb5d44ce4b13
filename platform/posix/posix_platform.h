// The roles of a POSIX system, made once at program start.
#pragma once

#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_process.h"
#include "platform/posix/posix_std_streams.h"
#include "platform/posix/posix_system_errors.h"
#include "platform/posix/posix_text_services.h"
#include "platform/system_platform.h"

namespace addkvqs::posix {

class PosixPlatform final : public SystemPlatform {
 public:
  // Puts /dev/null in place of a closed standard descriptor and ignores
  // SIGPIPE before any role is made.
  PosixPlatform(int argc, char** argv);

  Platform Roles() override { return {files_, text_, streams_, process_, errors_}; }

 private:
  // First: it takes the standard descriptors before anything opens a file.
  PosixStdStreams streams_;
  PosixFileSystem files_;
  PosixTextServices text_;
  PosixProcess process_;
  PosixSystemErrors errors_;
};

}  // namespace addkvqs::posix
