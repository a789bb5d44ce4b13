// Small tmpfs mounts for the cases a root process cannot get otherwise: a
// read-only directory and a full disk. The test process first moves into a
// mount namespace of its own, so that every mount vanishes with it.
#pragma once

#include <cstddef>
#include <string>

namespace addkvqs::fault {

// Mounts an empty tmpfs of `size_bytes` at the existing directory `path`;
// false where this process may not mount.
bool MountTmpfs(const std::string& path, std::size_t size_bytes);
bool Remount(const std::string& path, bool read_only);
void Unmount(const std::string& path);

}  // namespace addkvqs::fault
