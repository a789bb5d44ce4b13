// Paths and directories: the current directory and the full paths expanded
// against it, the existence test of a directory and its listing.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/posix/batch_reader.h"
#include "platform/posix/full_path.h"
#include "platform/posix/native_names.h"
#include "platform/posix/posix_errors.h"
#include "platform/posix/system_calls.h"
#include "platform/system_platform.h"

namespace addkvqs {
namespace {

using posix::Calls;
using posix::ExpandPath;
using posix::FromNative;
using posix::ThrowErrno;
using posix::ThrowLastErrno;
using posix::ToNative;
using posix::WithoutTrailingSeparator;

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

// Lists the directory in large batches: one system call brings a few
// thousand entries, where the C library's own buffer brings a few hundred,
// and the batches are read ahead while the entries before are looked at.
class PosixListing : public DirectoryListing {
 public:
  explicit PosixListing(DIR* directory) : directory_(directory), reader_(dirfd(directory)) {}

  bool Next(DirectoryEntry& entry) override {
    if (next_ == batch_.size()) {
      batch_ = reader_.Next();
      next_ = 0;
      if (batch_.empty()) return false;
    }
    const auto* found = reinterpret_cast<const dirent64*>(batch_.data() + next_);
    next_ += found->d_reclen;
    posix::FromNativeInto(found->d_name, entry.name);
    entry.is_directory = IsDirectory(*found);
    return true;
  }

 private:
  struct Closer {
    void operator()(DIR* directory) const { closedir(directory); }
  };

  // A link to a directory counts as one.
  bool IsDirectory(const dirent64& found) const {
    if (found.d_type == DT_DIR) return true;
    if (found.d_type != DT_LNK && found.d_type != DT_UNKNOWN) return false;
    struct stat status;
    return fstatat(dirfd(directory_.get()), found.d_name, &status, 0) == 0 &&
           S_ISDIR(status.st_mode);
  }

  // Closed only after the reader, declared after it, has stopped.
  std::unique_ptr<DIR, Closer> directory_;
  posix::BatchReader reader_;
  std::string_view batch_;
  std::size_t next_ = 0;
};

// The errors for which a path counts as absent; any other, access denied
// for one, leaves it present.
bool MeansAbsent(int error) {
  return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP;
}

}  // namespace

SystemFileSystem::SystemFileSystem() : current_directory_(StartingDirectory()) {}

const PathStyle& SystemFileSystem::Style() const {
  return kPosixPathStyle;
}

// Kept as the string it was set to, so that `..` and links resolve the way
// the user wrote them; the system's own is set along with it.
std::u16string SystemFileSystem::CurrentDirectory() {
  return current_directory_;
}

void SystemFileSystem::ChangeDirectory(std::u16string_view path) {
  std::u16string full = ExpandFullPath(*this, path).path;
  if (chdir(ToNative(full).c_str()) != 0) ThrowLastErrno();
  current_directory_ = WithoutTrailingSeparator(std::move(full));
}

// The empty path, the only one that cannot be expanded, fails with EINVAL.
void SystemFileSystem::ExpandFullPathInto(std::u16string_view path, FullPath& full) {
  std::optional<std::u16string> expanded = ExpandPath(current_directory_, path);
  if (!expanded) ThrowErrno(EINVAL);
  full.path = std::move(*expanded);
  full.left_error = 0;
}

bool SystemFileSystem::DirectoryExists(std::u16string_view path) {
  const std::string native = ToNative(path);
  struct stat status;
  if (Calls().lstat(native.c_str(), &status) != 0) return !MeansAbsent(errno);
  if (!S_ISLNK(status.st_mode)) return S_ISDIR(status.st_mode);
  if (Calls().stat(native.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  const int descriptor = Calls().open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (descriptor < 0) return false;
  Calls().close(descriptor);
  return true;
}

std::unique_ptr<DirectoryListing> SystemFileSystem::FindFiles(std::u16string_view pattern) {
  // The pattern is the directory joined with "*"; everything is listed.
  if (pattern.empty() || pattern.back() != u'*') ThrowErrno(EINVAL);
  pattern.remove_suffix(1);
  const std::string directory = pattern.empty() ? std::string(".") : ToNative(pattern);
  DIR* opened = Calls().opendir(directory.c_str());
  if (opened == nullptr) ThrowLastErrno();
  return std::make_unique<PosixListing>(opened);
}

}  // namespace addkvqs
