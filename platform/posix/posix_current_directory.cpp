// The current directory and the full paths expanded against it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/full_path.h"
#include "platform/posix/native_names.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/system_calls.h"

namespace addkvqs::posix {
namespace {

bool SameDirectory(const char* a, const char* b) {
  struct stat first, second;
  return Calls().stat(a, &first) == 0 && Calls().stat(b, &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// $PWD where it names the directory we are in (it keeps the names the user
// took to get there), else the physical path.
std::u16string StartingDirectory() {
  const char* pwd = std::getenv("PWD");
  if (pwd != nullptr && pwd[0] == '/' && SameDirectory(pwd, ".")) {
    if (auto expanded = ExpandPath(u"/", FromNative(pwd) + u"/")) {
      return WithoutTrailingSeparator(std::move(*expanded));
    }
  }
  std::string buffer(4096, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr && errno == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  return WithoutTrailingSeparator(FromNative(buffer.c_str()) + u"/");
}

}  // namespace

PosixFileSystem::PosixFileSystem() : current_directory_(StartingDirectory()) {}

void PosixFileSystem::ChangeDirectory(std::u16string_view path) {
  std::u16string full = ExpandFullPath(*this, path).path;
  if (chdir(ToNative(full).c_str()) != 0) ThrowLastErrno();
  current_directory_ = WithoutTrailingSeparator(std::move(full));
}

void PosixFileSystem::ExpandFullPathInto(std::u16string_view path, FullPath& full) {
  std::optional<std::u16string> expanded = ExpandPath(current_directory_, path);
  if (!expanded) ThrowErrno(EINVAL);
  full.path = std::move(*expanded);
  full.left_error = 0;
}

}  // namespace addkvqs::posix
