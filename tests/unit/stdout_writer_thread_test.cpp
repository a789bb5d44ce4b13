// Standard output on a file or a pipe, its full buffers written by a thread
// of their own: every write, its bytes and its order, what is raised and
// what is left for the end are those of the stream writing them itself,
// however far the run goes on before it learns of a failure.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/console.h"
#include "app/entry.h"
#include "tests/support/fake_system.h"

namespace addkvqs {
namespace {

using testing::FakeSystem;
using testing::StreamWrite;

constexpr int kOut = 0;

// Writes of standard output that take their time now and then, so that the
// run gets far ahead of them.
class SlowWrites : public testing::FakeStdStreams {
 public:
  using FakeStdStreams::FakeStdStreams;
  bool slow = false;
  void WriteStream(StdStream stream, std::string_view bytes) override {
    if (slow && stream == StdStream::kOutput && ++writes_ % 3 == 1) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    FakeStdStreams::WriteStream(stream, bytes);
  }

 private:
  int writes_ = 0;
};

// Lines short and long: some fill several buffers, some end on a buffer's
// end exactly.
std::vector<std::u16string> SampleLines() {
  std::vector<std::u16string> lines;
  for (int i = 0; i < 400; ++i) {
    const std::size_t length = i % 7 == 3 ? 300 : i % 11 == 5 ? 126 : 10 + i % 9;
    lines.push_back(std::u16string(length, static_cast<char16_t>(u'a' + i % 26)));
  }
  return lines;
}

struct Failures {
  std::string what;
  std::map<std::size_t, ErrorCode> writes;  // the n-th write fails with the code
};

struct Writing {
  std::vector<StreamWrite> writes;
  std::optional<std::u16string> raised;  // the message
};

// Ends the lines until one raises, waits for the stream as the entry does,
// then flushes as the program's end does. A threaded run starts its writer
// with `start_writer`.
Writing WriteLines(
    const Failures& failures, bool threaded, bool slow,
    const StdoutWriterThread::ThreadStarter& start_writer = StdoutWriterThread::StartThread) {
  FakeSystem platform;
  SlowWrites streams(platform.errors);
  streams.stream_kinds[kOut] = StreamKind::kOther;
  streams.streams_written_from_another_thread = threaded;
  streams.slow = slow;
  streams.stream_write_errors[kOut] = failures.writes;
  Writing run;
  {
    Console console(streams, platform.text, platform.errors, start_writer);
    try {
      for (const std::u16string& line : SampleLines()) console.Output().Put(line).EndLine();
      console.Output().WaitUntilWritten();
    } catch (const Exception& error) {
      run.raised = error.Message();
    }
    console.FlushAtExit();
  }
  run.writes = streams.stream_writes;
  return run;
}

std::vector<Failures> FailureCases() {
  std::vector<Failures> cases = {{"none", {}}, {"from the 4th on", {}}};
  for (std::size_t n = 4; n < 200; ++n) cases[1].writes[n] = 28;
  // Every write in turn, while the writes that follow succeed.
  for (std::size_t n = 1; n <= 190; ++n) {
    cases.push_back({"write " + std::to_string(n), {{n, n % 2 == 0 ? 5 : 28}}});
  }
  return cases;
}

void ExpectTheSameWrites(const Writing& got, const Writing& expected) {
  ASSERT_EQ(got.writes.size(), expected.writes.size());
  for (std::size_t i = 0; i < expected.writes.size(); ++i) {
    SCOPED_TRACE("write " + std::to_string(i + 1));
    EXPECT_EQ(got.writes[i].stream, expected.writes[i].stream);
    EXPECT_EQ(got.writes[i].bytes, expected.writes[i].bytes);
    EXPECT_EQ(got.writes[i].failed, expected.writes[i].failed);
  }
  EXPECT_EQ(got.raised, expected.raised);
}

TEST(StdoutWriterThread, GivesTheWritesAndTheFailureOfTheStreamWritingItself) {
  for (const Failures& failures : FailureCases()) {
    SCOPED_TRACE(failures.what);
    const Writing itself = WriteLines(failures, /*threaded=*/false, /*slow=*/false);
    if (failures.writes.empty()) {
      ASSERT_GT(itself.writes.size(), 190u);
    }
    for (const bool slow : {false, true}) {
      if (slow && failures.writes.size() == 1 && failures.writes.begin()->first % 10 != 1) {
        continue;  // the slow writer takes a sample of them
      }
      SCOPED_TRACE(slow ? "slow writes" : "fast writes");
      ExpectTheSameWrites(WriteLines(failures, /*threaded=*/true, slow), itself);
    }
  }
}

// Where the platform lets a thread write but none can be started, the stream
// writes every buffer itself, the first one included, and tries no second
// start.
TEST(StdoutWriterThread, WhereNoThreadCanStartTheStreamWritesItsBuffersItself) {
  for (const Failures& failures : FailureCases()) {
    SCOPED_TRACE(failures.what);
    int starts = 0;
    const auto no_thread = [&](std::function<void()>) -> std::jthread {
      ++starts;
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    const Writing fallback = WriteLines(failures, /*threaded=*/true, /*slow=*/false, no_thread);
    EXPECT_EQ(starts, 1);
    if (failures.writes.empty()) {
      std::string lines, written;
      for (const std::u16string& line : SampleLines()) {
        lines.append(line.begin(), line.end()).append("\r\n");
      }
      for (const StreamWrite& write : fallback.writes) written += write.bytes;
      EXPECT_EQ(written, lines);
    }
    ExpectTheSameWrites(fallback, WriteLines(failures, /*threaded=*/false, /*slow=*/false));
  }
}

// A run goes on past a failed line before it learns of the failure: the
// failure came first, so it is the one reported, and nothing reaches the
// disk, whatever the run met after the line.
TEST(StdoutWriterThread, AFailedLineEndsTheRunWhereItWouldHaveEndedIt) {
  struct Case {
    const char* what;
    int listed, added;
    bool bad_name_last;
    std::size_t failed_write;
  };
  const Case cases[] = {
      {"a skipped file's line, then a name that stops the scan", 400, 1, true, 3},
      {"an added file's line, then the save", 0, 400, false, 3},
      {"the last full buffer of added files' lines", 0, 40, false, 6},
  };
  struct Outcome {
    std::string output, error;
    std::vector<std::u16string> created;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run_with = [&](bool threaded) {
      FakeSystem platform;
      SlowWrites streams(platform.errors);
      platform.process.arguments = {std::nullopt, {u"addkvqs", u"C:\\data"}};
      platform.files.existing_directories = {u"C:\\data"};
      std::string history;
      std::vector<DirectoryEntry> listing;
      for (int i = 0; i < c.listed + c.added; ++i) {
        const std::string name = (i < c.listed ? "listed-" : "new-") + std::to_string(i) + ".kvq";
        listing.push_back({std::u16string(name.begin(), name.end()), false});
        if (i < c.listed) history += "zf=@C:\\data\\" + name + "\r\n";
      }
      if (c.bad_name_last) listing.push_back({u"bad|name.kvq", false});
      platform.files.files[u"C:\\data\\KVR.HST"] = history;
      platform.files.listings[u"C:\\data\\*"] = listing;
      streams.stream_kinds[kOut] = StreamKind::kOther;
      streams.streams_written_from_another_thread = threaded;
      streams.slow = threaded;
      streams.stream_write_errors[kOut][c.failed_write] = 28;
      {
        Console console(streams, platform.text, platform.errors);
        const Platform roles{platform.files, platform.text, streams, platform.process,
                             platform.errors};
        EXPECT_EQ(RunAddKvqs(roles, console), 0);
        console.FlushAtExit();
      }
      return Outcome{streams.Written(StdStream::kOutput), streams.Written(StdStream::kError),
                     platform.files.created};
    };
    const Outcome itself = run_with(false);
    const Outcome threaded = run_with(true);
    EXPECT_EQ(itself.error, "EInOutError: I/O error 28\r\n");
    EXPECT_EQ(threaded.error, itself.error);
    EXPECT_EQ(threaded.output, itself.output);
    EXPECT_TRUE(itself.created.empty());
    EXPECT_EQ(threaded.created, itself.created);
  }
}

}  // namespace
}  // namespace addkvqs
