#include "platform/posix/early_writeback.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <system_error>

namespace addkvqs::posix {
namespace {

// How much new data makes one request, and how often the size is looked at.
constexpr off_t kStep = off_t{8} << 20;
constexpr std::chrono::milliseconds kPause(1);

// The calls go to the system directly, not through the table of calls: what
// they answer changes nothing a run does.
off_t SizeOf(int descriptor) {
  struct stat status;
  return ::fstat(descriptor, &status) == 0 ? status.st_size : -1;
}

}  // namespace

EarlyWriteback::EarlyWriteback(int descriptor)
    : descriptor_(descriptor), started_(SizeOf(descriptor)) {
  if (started_ < 0) return;
  try {
    watcher_ = std::thread([this] { Watch(); });
  } catch (const std::system_error&) {
    // The flush does all the work then.
  }
}

EarlyWriteback::~EarlyWriteback() {
  stop_ = true;
  if (watcher_.joinable()) watcher_.join();
}

void EarlyWriteback::Watch() {
  // The size grows as the write copies its bytes into the system's cache.
  off_t started = started_;
  while (!stop_.load(std::memory_order_relaxed)) {
    const off_t size = SizeOf(descriptor_);
    if (size - started >= kStep) {
      ::sync_file_range(descriptor_, started, size - started, SYNC_FILE_RANGE_WRITE);
      started = size;
    }
    std::this_thread::sleep_for(kPause);
  }
}

}  // namespace addkvqs::posix
