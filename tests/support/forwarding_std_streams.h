// Standard streams that hand every call to another's, or take the two
// streams for themselves: tests and benchmarks run the tool's code on the
// system's roles with these in place of its streams (see WithStreams).
#pragma once

#include <string>

#include "platform/platform.h"

namespace addkvqs::testing {

// What becomes of standard output and standard error.
enum class StreamUse {
  kForwarded,  // the inner streams
  kKept,       // files whose bytes are kept, for a test to compare
  kSwallowed,  // files that take everything and keep nothing, so that a
               // benchmark measures the code and not the terminal
};

class ForwardingStdStreams : public StdStreams {
 public:
  explicit ForwardingStdStreams(StdStreams& inner, StreamUse use = StreamUse::kForwarded)
      : inner_(inner), use_(use) {}

  // The bytes written to a stream while it was kept.
  const std::string& Kept(StdStream stream) const { return kept_[Index(stream)]; }

  // A kept or swallowed stream is a file: the console buffers it as it
  // does when redirected. Its text takes the code page the inner streams
  // give that stream.
  StreamInfo DescribeStream(StdStream stream) override {
    StreamInfo info = inner_.DescribeStream(stream);
    if (use_ != StreamUse::kForwarded) info.kind = StreamKind::kOther;
    return info;
  }
  bool CanWriteStreamsFromAnotherThread() override {
    return use_ == StreamUse::kForwarded && inner_.CanWriteStreamsFromAnotherThread();
  }
  void WriteStream(StdStream stream, std::string_view bytes) override {
    if (use_ == StreamUse::kForwarded) inner_.WriteStream(stream, bytes);
    if (use_ == StreamUse::kKept) kept_[Index(stream)] += bytes;
  }

 private:
  static int Index(StdStream stream) { return stream == StdStream::kOutput ? 0 : 1; }

  StdStreams& inner_;
  StreamUse use_;
  std::string kept_[2];
};

// The roles of `system` with `streams` in place of its standard streams.
inline Platform WithStreams(const Platform& system, StdStreams& streams) {
  return {system.files, system.text, streams, system.process, system.errors};
}

}  // namespace addkvqs::testing
