// Directory existence and enumeration.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/native_names.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/system_calls.h"

namespace addkvqs::posix {
namespace {

class PosixListing : public DirectoryListing {
 public:
  explicit PosixListing(DIR* directory) : directory_(directory) {}
  ~PosixListing() override { closedir(directory_); }

  bool Next(DirectoryEntry& entry) override {
    const dirent* found = Calls().readdir(directory_);
    if (found == nullptr) return false;
    entry.name = FromNative(found->d_name);
    entry.is_directory = IsDirectory(*found);
    return true;
  }

 private:
  // A link to a directory counts as one.
  bool IsDirectory(const dirent& found) const {
    if (found.d_type == DT_DIR) return true;
    if (found.d_type != DT_LNK && found.d_type != DT_UNKNOWN) return false;
    struct stat status;
    return fstatat(dirfd(directory_), found.d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
  }

  DIR* directory_;
};

// The errors for which a path counts as absent; any other, access denied
// for one, leaves it present.
bool MeansAbsent(int error) {
  return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP;
}

}  // namespace

bool PosixPlatform::DirectoryExists(std::u16string_view path) {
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

std::unique_ptr<DirectoryListing> PosixPlatform::FindFiles(std::u16string_view pattern) {
  // The pattern is the directory joined with "*"; everything is listed.
  if (pattern.empty() || pattern.back() != u'*') return nullptr;
  pattern.remove_suffix(1);
  const std::string directory = pattern.empty() ? std::string(".") : ToNative(pattern);
  DIR* opened = Calls().opendir(directory.c_str());
  if (opened == nullptr) return nullptr;
  return std::make_unique<PosixListing>(opened);
}

}  // namespace addkvqs::posix
