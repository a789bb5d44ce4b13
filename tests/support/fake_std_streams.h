// The in-memory standard streams of the tests: the kind and code page of
// each stream and the writes that fail, as a test sets them, and every
// write they received.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/code_pages.h"
#include "platform/std_streams.h"
#include "platform/system_errors.h"
#include "tests/support/fake_text_services.h"

namespace addkvqs::testing {

struct StreamWrite {
  StdStream stream;
  std::string bytes;
  bool failed = false;
};

class FakeStdStreams : public StdStreams {
 public:
  // A failed write carries the text `errors` has for its code.
  explicit FakeStdStreams(SystemErrors& errors);

  // --- What a test sets up -------------------------------------------------
  StreamKind stream_kinds[2] = {StreamKind::kCharacterDevice, StreamKind::kCharacterDevice};
  // The code page of a character device, and of any other stream.
  std::uint32_t console_code_page = kCodePageUtf8;
  std::uint32_t redirected_code_page = kFakeAnsiCodePage;
  // The n-th write (from 1) of a stream fails with the code.
  std::map<std::size_t, ErrorCode> stream_write_errors[2];
  // Whether the streams may be written from another thread. The writes
  // then touch nothing but the members of this double.
  bool streams_written_from_another_thread = false;

  // --- What the fake saw ---------------------------------------------------
  std::vector<StreamWrite> stream_writes;
  int stream_queries[2] = {0, 0};  // descriptions asked for

  // The bytes that reached a stream, in order.
  std::string Written(StdStream stream) const;

  // --- StdStreams ----------------------------------------------------------
  StreamInfo DescribeStream(StdStream stream) override;
  void WriteStream(StdStream stream, std::string_view bytes) override;
  bool CanWriteStreamsFromAnotherThread() override { return streams_written_from_another_thread; }

 private:
  SystemErrors& errors_;
  std::size_t stream_write_count_[2] = {0, 0};
};

}  // namespace addkvqs::testing
