// The full buffers of a console stream on a file or a pipe, written out by
// a thread of its own in the order they were filled, while the tool goes on
// with its work: a large directory gives hundreds of thousands of them.
//
// The writes, their bytes and their order are the ones the stream would
// have made itself. What differs is only when the stream learns of a
// failure, so each buffer carries the line whose end filled it: once a
// write fails, the rest of that line's buffers are still written, as they
// would have been before the line raised, and every later buffer is
// dropped, as it would never have been filled.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/platform.h"

namespace addkvqs {

// The code a failed write of a stream is reported with.
ErrorCode StreamWriteFailureCode(const EOSError& error);

class AsideWriter {
 public:
  // The buffer of a console stream: 128 bytes.
  static constexpr std::size_t kBufferSize = 128;
  using Buffer = std::array<char, kBufferSize>;

  // What the writes came to since the last look.
  struct Outcome {
    ErrorCode failure = 0;  // the first failed write's code, or 0
    // What a write raised that is not a system error, which the line would
    // have raised; then `failure` is 0.
    std::exception_ptr escaped;
    std::uint64_t failed_line = 0;  // the line whose buffer it was
    // Where the failed line ends in the stream's bytes, and the first
    // buffer dropped after it, which holds the line's last bytes where
    // they did not fill a buffer of their own.
    std::uint64_t failed_line_end = 0;
    std::uint64_t dropped_first = 0;  // its number, counted from 0
    Buffer dropped{};
    bool any_dropped = false;
    bool Failed() const { return failure != 0 || escaped != nullptr; }
  };

  // Starts the thread; raises std::system_error where none can be started.
  AsideWriter(Platform& platform, StdStream stream);
  // Finishes the writes handed over, then stops the thread.
  ~AsideWriter();
  AsideWriter(const AsideWriter&) = delete;
  AsideWriter& operator=(const AsideWriter&) = delete;

  // Hands over a full buffer, filled as line `line` ended, which ends at
  // byte `line_end` of the stream; waits while many are pending.
  void Hand(const Buffer& buffer, std::uint64_t line, std::uint64_t line_end);
  // Whether a write failed since the last look: cheap, without waiting.
  bool Failed() const { return failed_.load(std::memory_order_acquire); }
  // Waits until every buffer handed over is written or dropped, and answers
  // what happened to them; from then on, buffers are written again.
  Outcome Finish();

 private:
  // A ring of buffers: at most this many wait for the thread. They are put
  // into the ring without the lock and passed to the thread a few at a
  // time, not one by one: taking the lock from the other thread, or waking
  // it, costs about as much as a write.
  static constexpr std::size_t kPending = 256;
  static constexpr std::size_t kPassedAtOnce = 32;
  struct Pending {
    Buffer bytes;
    std::uint64_t line;
    std::uint64_t line_end;
  };

  // Passes the buffers put into the ring to the thread; with `room`, then
  // waits until the ring has room for one more.
  void Pass(bool room);
  void WriteHanded();
  // Writes one buffer, or drops it after a failure; outside the lock.
  void WriteOrDrop(const Pending& pending, std::uint64_t number);
  void NoteFailure(const Pending& pending);

  Platform& platform_;
  const StdStream stream_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Buffers are numbered from 0 in the order handed over; buffer n lies in
  // ring place n % kPending. The caller fills the places from `handed_`
  // on, and the thread reads the ones from `done_` to `handed_`, which are
  // guarded by `mutex_`.
  std::array<Pending, kPending> ring_;
  std::uint64_t handed_ = 0;
  std::uint64_t done_ = 0;
  // The caller's own: the buffers put after `handed_`, and `done_` as it
  // last saw it.
  std::uint64_t put_ = 0;
  std::uint64_t done_seen_ = 0;
  bool stopping_ = false;
  bool thread_waits_ = false;
  // Set by the thread alone while buffers are under way, and taken by
  // Finish once none is; `failed_` tells the caller early.
  Outcome outcome_;
  std::atomic<bool> failed_{false};
  std::thread thread_;
};

}  // namespace addkvqs
