// Standard output's full buffers, written by a thread of their own in the
// order they were filled while the run goes on: a large directory fills
// hundreds of thousands of them, and on a file or a pipe each one is a
// system call that the run need not wait for.
//
// The writes, their bytes and their order are those the stream would have
// made itself; only when the stream learns of a failure differs. So each
// buffer carries where the line whose end filled it ends in the stream's
// bytes. Once a write fails, the other buffers of that line are still
// written, as the stream would have written them before the line raised,
// and every buffer of a later line is dropped, as it would never have been
// filled.
//
// What is shared, and who may touch it. "The caller" is the thread that owns
// the stream; "the writer" is the thread started here.
// - `ring_`: buffer n (numbered from 0 in the order queued) lies in place
//   n % kRingSize. The places from `done_` to `handed_` are the writer's,
//   which reads them without the lock; the caller fills the places from
//   `handed_` on without the lock and hands them over in batches.
// - `handed_` and `done_`: the caller moves `handed_` and the writer moves
//   `done_`, each under `mutex_`, and wakes the other through `changed_`;
//   the other side reads them under the lock, their owner also without.
// - `outcome_`: the writer's alone while buffers are handed over and not
//   done; the caller reads it under the lock once `done_` reaches `handed_`.
// - `failed_`: set by the writer, read by the caller at every line's end
//   without waiting.
// - `stopping_`: set by the destructor under `mutex_`, read by the writer
//   under it.
// - `queued_` and `done_seen_`: the caller's alone.
//
// How the thread stops, on every path. Only the destructor stops it: the
// destructor hands over what is queued and sets `stopping_`, then the
// thread is joined, and it writes or drops every buffer handed over first. The
// stream destroys the writer as soon as it has seen a failure, or else with
// itself at the program's end. Nothing a write raises leaves the thread: it
// goes into `outcome_`. An error the caller raises meanwhile passes the
// writer by; the run waits for the writer before it reports an error, so
// that a failed line, which came first, is the one reported.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "common/errors.h"
#include "platform/std_streams.h"

namespace addkvqs {

// The code a failed write of a stream is reported with.
ErrorCode StreamWriteFailureCode(const EOSError& error);

class StdoutWriterThread {
 public:
  // The buffer of a console stream: 128 bytes.
  static constexpr std::size_t kBufferSize = 128;
  using Buffer = std::array<char, kBufferSize>;

  // What the writes came to.
  struct Outcome {
    ErrorCode failure = 0;  // the first failed write's code, or 0
    // What a write raised that is not a system error, which the line would
    // have raised; then `failure` is 0.
    std::exception_ptr escaped;
    // Where the line whose buffer failed ends in the stream's bytes.
    std::uint64_t failed_line_end = 0;
    // That line's last bytes, which did not fill a buffer of their own,
    // where the buffer they start was handed over and dropped; empty where
    // the line ends with a buffer, or that buffer is still the stream's.
    std::string failed_line_tail;
    bool Failed() const { return failure != 0 || escaped != nullptr; }
  };

  // How the writer's thread is started: given what it runs, answers the
  // running thread, or raises std::system_error where none can be started.
  using ThreadStarter = std::function<std::jthread(std::function<void()> body)>;
  // std::jthread's own start, the one every run uses.
  static std::jthread StartThread(std::function<void()> body);

  // Starts the thread; raises std::system_error where none can be started.
  explicit StdoutWriterThread(StdStreams& streams, const ThreadStarter& start = StartThread);
  // Writes or drops every buffer queued, then stops the thread.
  ~StdoutWriterThread();
  StdoutWriterThread(const StdoutWriterThread&) = delete;
  StdoutWriterThread& operator=(const StdoutWriterThread&) = delete;

  // Queues a full buffer, filled as the line ending at byte `line_end` of
  // the stream ended; waits while the ring is full.
  void Queue(const Buffer& buffer, std::uint64_t line_end);
  // Whether a write failed: cheap, without waiting.
  bool Failed() const { return failed_.load(std::memory_order_acquire); }
  // Waits until every buffer queued is written or dropped, and answers what
  // the writes came to. After a failure the writer writes nothing more.
  Outcome WaitUntilWritten();

 private:
  // At most this many buffers wait for the writer. They are handed over a
  // batch at a time, not one by one: taking the lock, or waking the other
  // thread, costs about as much as a write.
  static constexpr std::size_t kRingSize = 256;
  static constexpr std::size_t kBatchSize = 32;
  struct Queued {
    Buffer bytes;
    std::uint64_t line_end;
  };

  // Hands the buffers queued since the last time over to the writer.
  void HandQueuedToWriter();
  // Waits until the writer is done with the oldest place of a full ring.
  void WaitForFreePlaceInRing();
  // The writer's loop: writes the buffers handed over, a batch at a time,
  // until it is asked to stop and none is left.
  void WriteHandedBuffers();
  // Writes one buffer, or drops it after a failure; outside the lock.
  void WriteOrDrop(const Queued& queued, std::uint64_t number);
  void NoteFailure(const Queued& queued);

  StdStreams& streams_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::array<Queued, kRingSize> ring_;
  std::uint64_t handed_ = 0;
  std::uint64_t done_ = 0;
  std::uint64_t queued_ = 0;
  std::uint64_t done_seen_ = 0;
  bool stopping_ = false;
  Outcome outcome_;
  std::atomic<bool> failed_{false};
  // Last, so that it starts once the rest is made and is joined before any
  // of it goes.
  std::jthread thread_;
};

}  // namespace addkvqs
