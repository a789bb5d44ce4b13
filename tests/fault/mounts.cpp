/*
 * Mounts, remounts and detaches tmpfs directories inside a mount namespace that the process enters
 * at the first MountTmpfs.
 */
#include "tests/fault/mounts.h"

#include <sched.h>
#include <sys/mount.h>

namespace addkvqs::fault {
namespace {

bool InPrivateMountNamespace() {
  // Tried once per process, and a failure is remembered too. Without MS_PRIVATE, later mounts
  // could propagate back to the namespace the process came from.
  static const bool entered =
      unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return entered;
}

}  // namespace

bool MountTmpfs(const std::string& path, std::size_t size_bytes) {
  if (!InPrivateMountNamespace()) return false;
  const std::string options = "size=" + std::to_string(size_bytes) + ",mode=0755";
  return mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

bool Remount(const std::string& path, bool read_only) {
  // A remount replaces the mount's flags, so those from MountTmpfs are given again.
  const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (read_only ? MS_RDONLY : 0);
  return mount(nullptr, path.c_str(), nullptr, flags, nullptr) == 0;
}

void Unmount(const std::string& path) {
  umount2(path.c_str(), MNT_DETACH);
}

}  // namespace addkvqs::fault
