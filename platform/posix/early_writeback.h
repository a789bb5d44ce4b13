// The system asked to start putting a file's new pages on disk while a long
// write to it goes on, so that the flush after the write waits for less.
// A hint only: a failed question or request changes nothing but the time.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <thread>

namespace addkvqs::posix {

class EarlyWriteback {
 public:
  // Writes smaller than this are over before the hints would pay.
  static constexpr std::size_t kFrom = std::size_t{16} << 20;

  // Watches the file of `descriptor` grow from now on, on a thread of its
  // own; does nothing where that thread cannot start.
  explicit EarlyWriteback(int descriptor);
  // Stops watching, once the write is over.
  ~EarlyWriteback();
  EarlyWriteback(const EarlyWriteback&) = delete;
  EarlyWriteback& operator=(const EarlyWriteback&) = delete;

 private:
  void Watch();

  const int descriptor_;
  const off_t started_;  // the size when the write began
  std::atomic<bool> stop_{false};
  std::thread watcher_;
};

}  // namespace addkvqs::posix
