// One in-memory system: a double of each role, wired as the system's own
// are (every failure takes its text from the error codes' double), handed
// out together as the entry takes them.
#pragma once

#include "platform/platform.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/fake_process.h"
#include "tests/support/fake_std_streams.h"
#include "tests/support/fake_system_errors.h"
#include "tests/support/fake_text_services.h"

namespace addkvqs::testing {

class FakeSystem {
 public:
  explicit FakeSystem(PathStyle style = kWindowsPathStyle)
      : files(errors, style), text(errors), streams(errors), process(errors) {}
  FakeSystem(const FakeSystem&) = delete;
  FakeSystem& operator=(const FakeSystem&) = delete;

  // First: the others take their failures' texts from it.
  FakeSystemErrors errors;
  FakeFileSystem files;
  FakeTextServices text;
  FakeStdStreams streams;
  FakeProcess process;

  Platform Roles() { return {files, text, streams, process, errors}; }
};

}  // namespace addkvqs::testing
