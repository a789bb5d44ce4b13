// Standard output and standard error as the system hands them over: what
// kind each is, and writes of bytes to it. Failures are raised as the file
// system's are (platform/file_system.h).
#pragma once

#include <cstdint>
#include <string_view>

namespace addkvqs {

enum class StdStream { kOutput, kError };

enum class StreamKind {
  kCharacterDevice,  // a console or terminal: lines go out as they end
  kOther,            // a file or a pipe: written when the buffer is full
  kMissing,          // no handle, or one whose kind cannot be told
};

// What a standard stream is, told once when the stream opens.
struct StreamInfo {
  StreamKind kind = StreamKind::kMissing;
  // The code page its text is written in; 0 for a missing stream.
  std::uint32_t code_page = 0;
};

class StdStreams {
 public:
  virtual ~StdStreams() = default;

  // The kind of a standard stream and the code page its text takes: a
  // character device the console's, a file or a pipe the system's own.
  virtual StreamInfo DescribeStream(StdStream stream) = 0;
  // Writes bytes to a standard stream.
  virtual void WriteStream(StdStream stream, std::string_view bytes) = 0;
  // Whether WriteStream may run on another thread alongside this one's calls.
  virtual bool CanWriteStreamsFromAnotherThread() { return false; }
};

}  // namespace addkvqs
