/*
 * Wraps single POSIX calls that prepare or disturb a test's directory and turns each failure into
 * a std::system_error naming the path. Nothing is returned, so a setup step that failed cannot
 * pass unnoticed.
 */
#include "tests/fault/scratch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace addkvqs::fault {
namespace {

[[noreturn]] void Fail(std::string_view what, const std::string& path) {
  throw std::system_error(errno, std::generic_category(), std::string(what) + " " + path);
}

}  // namespace

void MakeSymlink(const std::string& target, const std::string& path) {
  // The target is stored as text and need not exist; a relative one is resolved from the link's
  // own directory.
  if (symlink(target.c_str(), path.c_str()) != 0) Fail("cannot link", path);
}

void MakeHardLink(const std::string& existing, const std::string& path) {
  if (link(existing.c_str(), path.c_str()) != 0) Fail("cannot link", path);
}

void MakeFifo(const std::string& path) {
  if (mkfifo(path.c_str(), 0644) != 0) Fail("cannot make the fifo", path);
}

void Rename(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) Fail("cannot rename", from);
}

void AppendBytes(const std::string& path, std::string_view bytes) {
  // Without O_CREAT a missing file is an error, not a new file.
  const int descriptor = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (descriptor < 0) Fail("cannot open", path);
  const ssize_t written = write(descriptor, bytes.data(), bytes.size());
  close(descriptor);
  if (written != static_cast<ssize_t>(bytes.size())) Fail("cannot append to", path);
}

}  // namespace addkvqs::fault
