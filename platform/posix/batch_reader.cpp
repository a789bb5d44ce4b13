#include "platform/posix/batch_reader.h"

#include <system_error>

#include "platform/posix/system_calls.h"

namespace addkvqs::posix {

BatchReader::BatchReader(int descriptor)
    : descriptor_(descriptor), room_(std::make_unique<char[]>(kBatches * kBatchSize)) {
  try {
    thread_ = std::jthread([this] { ReadAhead(); });
  } catch (const std::system_error&) {
    // Without a thread the batches are read when they are asked for.
  }
}

BatchReader::~BatchReader() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
}

std::string_view BatchReader::Next() {
  if (!thread_.joinable()) return ReadHere();
  std::unique_lock<std::mutex> lock(mutex_);
  if (given_back_ < handed_) {
    given_back_ = handed_;
    changed_.notify_all();
  }
  changed_.wait(lock, [&] { return handed_ < read_ || ended_; });
  // Batches read before the end are still handed out; only when none is left does the listing end.
  if (handed_ == read_) return {};
  const std::size_t batch = handed_++;
  return std::string_view(Room(batch), sizes_[batch % kBatches]);
}

void BatchReader::ReadAhead() {
  for (;;) {
    std::size_t batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // With nothing given back, batches 0 to 2 may be read; batch 3 shares room 0 and waits for
      // batch 0's return.
      changed_.wait(lock, [&] { return stopping_ || read_ < given_back_ + kBatches; });
      if (stopping_) return;
      batch = read_;
    }
    // Outside the lock: this is the work that overlaps with the caller's.
    const ssize_t got = Calls().getdents64(descriptor_, Room(batch), kBatchSize);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (got > 0) {
        sizes_[batch % kBatches] = static_cast<std::size_t>(got);
        ++read_;
      } else {
        ended_ = true;
      }
    }
    changed_.notify_all();
    if (got <= 0) return;
  }
}

std::string_view BatchReader::ReadHere() {
  // Keeps a finished or failed listing from being read again.
  if (ended_) return {};
  const ssize_t got = Calls().getdents64(descriptor_, Room(0), kBatchSize);
  if (got <= 0) {
    ended_ = true;
    return {};
  }
  return std::string_view(Room(0), static_cast<std::size_t>(got));
}

}  // namespace addkvqs::posix
