// The entries of an open directory in large batches, read on a thread of
// its own a few batches ahead of the one being looked at: the system's
// work of listing a large directory then overlaps with the caller's work on
// the entries read already, instead of adding to it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace addkvqs::posix {

class BatchReader {
 public:
  // Reads the directory open on `descriptor` from its current position;
  // the descriptor stays the caller's and must outlive the reader.
  explicit BatchReader(int descriptor);
  // Stops reading ahead; a read under way is finished first.
  ~BatchReader();
  BatchReader(const BatchReader&) = delete;
  BatchReader& operator=(const BatchReader&) = delete;

  // The next batch of dirent64 records, in the order the system lists
  // them; empty at the end of the directory and once a read failed, either
  // of which ends the listing. The batch handed out before is given back,
  // and its bytes may be reused from then on.
  std::string_view Next();

 private:
  static constexpr std::size_t kBatchSize = 256 * 1024;
  // One batch being looked at, the others read ahead.
  static constexpr std::size_t kBatches = 3;

  char* Room(std::size_t batch) { return room_.get() + (batch % kBatches) * kBatchSize; }
  // Reads batches until the end, a failed read or the stop.
  void ReadAhead();
  // Where no thread could be started: one batch at a time, as asked.
  std::string_view ReadHere();

  const int descriptor_;
  std::unique_ptr<char[]> room_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Batches are numbered from 0 in the order read; batch n lies in room
  // n % kBatches. Guarded by `mutex_`.
  std::size_t read_ = 0;        // batches read
  std::size_t handed_ = 0;      // batches handed out
  std::size_t given_back_ = 0;  // batches whose room may be read into again
  std::size_t sizes_[kBatches] = {};
  bool ended_ = false;
  bool stopping_ = false;
  // Last, so that it is joined before anything the thread uses goes.
  std::jthread thread_;
};

}  // namespace addkvqs::posix
