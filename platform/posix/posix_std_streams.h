// The standard streams on POSIX systems: descriptors 1 and 2.
#pragma once

#include "platform/std_streams.h"

namespace addkvqs::posix {

class PosixStdStreams final : public StdStreams {
 public:
  // Which of the two streams were closed when the process started, and
  // have /dev/null in their place since.
  PosixStdStreams(bool output_missing, bool error_missing)
      : output_missing_(output_missing), error_missing_(error_missing) {}

  // Console text is UTF-8 on every kind of handle.
  StreamInfo DescribeStream(StdStream stream) override;
  void WriteStream(StdStream stream, std::string_view bytes) override;
  // A write of a standard stream is a system call on its own descriptor.
  bool CanWriteStreamsFromAnotherThread() override { return true; }

 private:
  bool output_missing_;
  bool error_missing_;
};

}  // namespace addkvqs::posix
