#include "app/aside_writer.h"

#include <string_view>
#include <utility>

#include "common/error_messages.h"

namespace addkvqs {

ErrorCode StreamWriteFailureCode(const EOSError& error) {
  // A write that failed without a code counts as one to a stream that is
  // not open.
  return error.Code() == 0 ? kStreamNotOpenCode : error.Code();
}

AsideWriter::AsideWriter(Platform& platform, StdStream stream)
    : platform_(platform), stream_(stream) {
  thread_ = std::thread(&AsideWriter::WriteHanded, this);
}

AsideWriter::~AsideWriter() {
  Pass(/*room=*/false);
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void AsideWriter::Hand(const Buffer& buffer, std::uint64_t line, std::uint64_t line_end) {
  // The place of the buffer `kPending` before is free once the thread is
  // past it.
  if (put_ - done_seen_ == kPending) Pass(/*room=*/true);
  ring_[put_ % kPending] = {buffer, line, line_end};
  ++put_;
  if (put_ - handed_ == kPassedAtOnce) Pass(/*room=*/false);
}

void AsideWriter::Pass(bool room) {
  std::unique_lock<std::mutex> lock(mutex_);
  const bool wake = thread_waits_ && put_ != handed_;
  handed_ = put_;
  if (wake) changed_.notify_all();
  if (room) changed_.wait(lock, [&] { return put_ - done_ < kPending; });
  done_seen_ = done_;
}

AsideWriter::Outcome AsideWriter::Finish() {
  Pass(/*room=*/false);
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return done_ == handed_; });
  done_seen_ = done_;
  Outcome outcome = std::move(outcome_);
  outcome_ = Outcome{};
  failed_.store(false, std::memory_order_release);
  return outcome;
}

void AsideWriter::WriteHanded() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    thread_waits_ = true;
    changed_.wait(lock, [&] { return stopping_ || done_ < handed_; });
    thread_waits_ = false;
    if (done_ == handed_) return;
    // The buffers from `done_` to `end` stay as they are until `done_` has
    // passed them: they are written outside the lock.
    const std::uint64_t first = done_;
    const std::uint64_t end = handed_;
    lock.unlock();
    for (std::uint64_t number = first; number < end; ++number) {
      WriteOrDrop(ring_[number % kPending], number);
    }
    lock.lock();
    done_ = end;
    changed_.notify_all();
  }
}

void AsideWriter::WriteOrDrop(const Pending& pending, std::uint64_t number) {
  if (outcome_.Failed() && pending.line != outcome_.failed_line) {
    // The stream would have raised when the failed line ended, and this
    // buffer would never have been filled.
    if (!outcome_.any_dropped) {
      outcome_.any_dropped = true;
      outcome_.dropped_first = number;
      outcome_.dropped = pending.bytes;
    }
    return;
  }
  try {
    platform_.WriteStream(stream_, std::string_view(pending.bytes.data(), pending.bytes.size()));
  } catch (const EOSError& error) {
    if (!outcome_.Failed()) {
      outcome_.failure = StreamWriteFailureCode(error);
      NoteFailure(pending);
    }
  } catch (...) {
    // The stream would have let it through as the line ended.
    if (!outcome_.Failed()) {
      outcome_.escaped = std::current_exception();
      NoteFailure(pending);
    }
  }
}

void AsideWriter::NoteFailure(const Pending& pending) {
  outcome_.failed_line = pending.line;
  outcome_.failed_line_end = pending.line_end;
  failed_.store(true, std::memory_order_release);
}

}  // namespace addkvqs
