/*
 * Writes are counted per stream, matched against the failures set for that stream and logged;
 * Written joins the log back into the bytes one stream accepted.
 */
#include "tests/support/fake_std_streams.h"

#include "common/error_messages.h"

namespace addkvqs::testing {

FakeStdStreams::FakeStdStreams(SystemErrors& errors) : errors_(errors) {}

std::string FakeStdStreams::Written(StdStream stream) const {
  std::string bytes;
  for (const StreamWrite& write : stream_writes) {
    if (write.stream == stream && !write.failed) bytes += write.bytes;
  }
  return bytes;
}

StreamInfo FakeStdStreams::DescribeStream(StdStream stream) {
  ++stream_queries[static_cast<int>(stream)];
  switch (const StreamKind kind = stream_kinds[static_cast<int>(stream)]) {
    case StreamKind::kCharacterDevice:
      return {kind, console_code_page};
    case StreamKind::kOther:
      return {kind, redirected_code_page};
    case StreamKind::kMissing:
      // A missing stream gets a default StreamInfo, whatever code pages are set.
      break;
  }
  return {};
}

void FakeStdStreams::WriteStream(StdStream stream, std::string_view bytes) {
  const int index = static_cast<int>(stream);
  // Failed writes count too: with an error set only at 2, the second call throws and the third
  // goes through.
  const std::size_t number = ++stream_write_count_[index];
  const auto error = stream_write_errors[index].find(number);
  const bool failed = error != stream_write_errors[index].end();
  // Logged before the throw, so that a failed write stays visible.
  stream_writes.push_back({stream, std::string(bytes), failed});
  if (failed) throw MakeOSError(error->second, errors_.ErrorText(error->second));
}

}  // namespace addkvqs::testing
