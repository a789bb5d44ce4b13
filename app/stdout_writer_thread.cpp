#include "app/stdout_writer_thread.h"

#include <string_view>
#include <utility>

#include "common/error_messages.h"

namespace addkvqs {

ErrorCode StreamWriteFailureCode(const EOSError& error) {
  // A write that failed without a code counts as one to a stream that is
  // not open.
  return error.Code() == 0 ? kStreamNotOpenCode : error.Code();
}

std::jthread StdoutWriterThread::StartThread(std::function<void()> body) {
  return std::jthread(std::move(body));
}

StdoutWriterThread::StdoutWriterThread(StdStreams& streams, const ThreadStarter& start)
    : streams_(streams), thread_(start([this] { WriteHandedBuffers(); })) {}

StdoutWriterThread::~StdoutWriterThread() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    handed_ = queued_;
    stopping_ = true;
  }
  changed_.notify_all();
  // The thread then writes or drops what is left, stops, and is joined as
  // `thread_` goes.
}

void StdoutWriterThread::Queue(const Buffer& buffer, std::uint64_t line_end) {
  if (queued_ - done_seen_ == kRingSize) WaitForFreePlaceInRing();
  ring_[queued_ % kRingSize] = {buffer, line_end};
  ++queued_;
  if (queued_ - handed_ == kBatchSize) HandQueuedToWriter();
}

void StdoutWriterThread::HandQueuedToWriter() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    handed_ = queued_;
    done_seen_ = done_;
  }
  changed_.notify_all();
}

void StdoutWriterThread::WaitForFreePlaceInRing() {
  HandQueuedToWriter();
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return queued_ - done_ < kRingSize; });
  done_seen_ = done_;
}

StdoutWriterThread::Outcome StdoutWriterThread::WaitUntilWritten() {
  HandQueuedToWriter();
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return done_ == handed_; });
  done_seen_ = done_;
  return outcome_;
}

void StdoutWriterThread::WriteHandedBuffers() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return done_ < handed_ || stopping_; });
    // Asked to stop, with nothing left to write.
    if (done_ == handed_) return;
    // The places from `first` to `end` stay as they are until `done_` has
    // passed them, so they are written outside the lock.
    const std::uint64_t first = done_;
    const std::uint64_t end = handed_;
    lock.unlock();
    for (std::uint64_t number = first; number < end; ++number) {
      WriteOrDrop(ring_[number % kRingSize], number);
    }
    lock.lock();
    done_ = end;
    changed_.notify_all();
  }
}

void StdoutWriterThread::WriteOrDrop(const Queued& queued, std::uint64_t number) {
  if (outcome_.Failed() && queued.line_end != outcome_.failed_line_end) {
    // The stream would have raised when the failed line ended, and this
    // buffer would never have been filled. The first one dropped starts
    // with the failed line's last bytes, if any are left over.
    if (number == outcome_.failed_line_end / kBufferSize) {
      outcome_.failed_line_tail.assign(queued.bytes.data(), outcome_.failed_line_end % kBufferSize);
    }
    return;
  }
  try {
    streams_.WriteStream(StdStream::kOutput,
                         std::string_view(queued.bytes.data(), queued.bytes.size()));
  } catch (const EOSError& error) {
    if (!outcome_.Failed()) {
      outcome_.failure = StreamWriteFailureCode(error);
      NoteFailure(queued);
    }
  } catch (...) {
    // The stream would have let it through as the line ended.
    if (!outcome_.Failed()) {
      outcome_.escaped = std::current_exception();
      NoteFailure(queued);
    }
  }
}

void StdoutWriterThread::NoteFailure(const Queued& queued) {
  outcome_.failed_line_end = queued.line_end;
  failed_.store(true, std::memory_order_release);
}

}  // namespace addkvqs
