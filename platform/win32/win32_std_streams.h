// The standard streams on Windows: the process's standard handles.
#pragma once

#include "platform/std_streams.h"

namespace addkvqs::win32 {

class Win32StdStreams final : public StdStreams {
 public:
  // Files and pipes take the ANSI code page as read once at start, the one
  // the history file is read in too.
  explicit Win32StdStreams(std::uint32_t ansi_code_page) : ansi_code_page_(ansi_code_page) {}

  // A console takes its output code page, files and pipes the ANSI code page.
  StreamInfo DescribeStream(StdStream stream) override;
  void WriteStream(StdStream stream, std::string_view bytes) override;

 private:
  std::uint32_t ansi_code_page_;
};

}  // namespace addkvqs::win32
