// A read-only directory and a full disk for real, on small tmpfs mounts:
// root passes every permission check, so only a mount can refuse it. The
// tests are skipped where this process may not mount.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/fault/hostile_support.h"
#include "tests/fault/mounts.h"

namespace addkvqs::fault {
namespace {

const std::string kAddedNew = "Adding:   new.kvq\r\n1 files found; 1 files added to KVR.HST.\r\n";
const std::string kNewEntry = "zf=@{T}/new.kvq\r\n";

// The target directory as the root of its own tmpfs, unmounted at the end.
class MountedTarget {
 public:
  MountedTarget(const HostileDir& dir, std::size_t size_bytes) : path_(dir.Target()) {
    MakeDirectory(path_);
    mounted_ = MountTmpfs(path_, size_bytes);
  }
  ~MountedTarget() {
    if (mounted_) Unmount(path_);
  }
  MountedTarget(const MountedTarget&) = delete;
  MountedTarget& operator=(const MountedTarget&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// Writes until the file system has no room left.
void FillUp(const std::string& path) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(descriptor, 0);
  const std::string chunk(4096, 'f');
  while (write(descriptor, chunk.data(), chunk.size()) > 0) {
  }
  close(descriptor);
}

const std::string kSmallHistory = "\xEF\xBB\xBFzf=@{T}/listed.kvq\r\n";

// A history file that takes a few pages of its own.
std::string LargeHistory() {
  std::string history = kSmallHistory;
  for (int i = 0; i < 400; ++i) history += "recent line " + std::to_string(i) + " of the host\r\n";
  return history;
}

TEST(HostileMount, ReadOnlyDirectoryRefusesTheSaveUntilItIsWritable) {
  const HostileDir dir;
  const MountedTarget target(dir, 1 << 20);
  if (!target.Mounted()) GTEST_SKIP() << "this process may not mount a tmpfs";
  dir.MakeTarget(kSmallHistory, {"new.kvq"});
  ASSERT_TRUE(Remount(dir.Target(), true));

  ExpectOutcome(dir, RunBinary(dir.Streams(), {dir.Target()}),
                {"Adding:   new.kvq\r\n",
                 "EFCreateError: Cannot create file \"{T}/KVR.~ST\". Read-only file system\r\n",
                 [](const HostileDir&) { return Untouched(kSmallHistory); }});

  ASSERT_TRUE(Remount(dir.Target(), false));
  ExpectOutcome(dir, RunBinary(dir.Streams(), {dir.Target()}),
                {kAddedNew, "", [](const HostileDir&) {
                   return Replaced(kSmallHistory, kSmallHistory + kNewEntry);
                 }});
}

TEST(HostileMount, FullDiskRefusesTheSaveUntilSpaceIsFreed) {
  const HostileDir dir;
  const MountedTarget target(dir, 64 << 10);
  if (!target.Mounted()) GTEST_SKIP() << "this process may not mount a tmpfs";
  const std::string history = LargeHistory();
  dir.MakeTarget(history, {"new.kvq"});
  const std::string filler = dir.Target() + "/filler";
  ASSERT_NO_FATAL_FAILURE(FillUp(filler));

  ExpectOutcome(
      dir, RunBinary(dir.Streams(), {dir.Target()}),
      {"Adding:   new.kvq\r\n", "EWriteError: Stream write error\r\n", [&](const HostileDir&) {
         return Files{{"t/KVR.HST", FileState::Regular(history)},
                      {"t/KVR.~ST", FileState::Regular("")},
                      {"t/KVR.HST.BAK", FileState::Absent()}};
       }});

  RemoveTree(filler);
  ExpectOutcome(
      dir, RunBinary(dir.Streams(), {dir.Target()}),
      {kAddedNew, "", [&](const HostileDir&) { return Replaced(history, history + kNewEntry); }});
}

}  // namespace
}  // namespace addkvqs::fault
