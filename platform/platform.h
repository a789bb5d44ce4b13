// The interface between the tool and the operating system, by role: the
// file system, the text services, the standard streams, the process and
// what the system's error codes mean. Everything outside platform/ reaches
// the system only through these roles, and each part takes only the ones
// it uses; platform/posix/ and platform/win32/ implement them, and tests
// put their own in their place. This bundle of one system's roles is for
// the program's entry alone.
#pragma once

#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/std_streams.h"
#include "platform/succeeds.h"
#include "platform/system_errors.h"
#include "platform/text_services.h"

namespace addkvqs {

struct Platform {
  FileSystem& files;
  TextServices& text;
  StdStreams& streams;
  Process& process;
  SystemErrors& errors;
};

}  // namespace addkvqs
