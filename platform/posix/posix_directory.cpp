// Directory existence and enumeration.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/posix/native_names.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/system_calls.h"

namespace addkvqs::posix {
namespace {

// Reads the directory in large batches: one system call brings a few
// thousand entries, where the C library's own buffer brings a few hundred.
class PosixListing : public DirectoryListing {
 public:
  explicit PosixListing(DIR* directory)
      : directory_(directory), batch_(std::make_unique<char[]>(kBatchSize)) {}
  ~PosixListing() override { closedir(directory_); }

  bool Next(DirectoryEntry& entry) override {
    if (next_ == end_ && !ReadBatch()) return false;
    const auto* found = reinterpret_cast<const dirent64*>(batch_.get() + next_);
    next_ += found->d_reclen;
    FromNativeInto(found->d_name, entry.name);
    entry.is_directory = IsDirectory(*found);
    return true;
  }

 private:
  static constexpr std::size_t kBatchSize = 256 * 1024;

  // False at the end of the directory and when the read failed: either
  // ends the listing.
  bool ReadBatch() {
    const ssize_t got = Calls().getdents64(dirfd(directory_), batch_.get(), kBatchSize);
    if (got <= 0) return false;
    next_ = 0;
    end_ = static_cast<std::size_t>(got);
    return true;
  }

  // A link to a directory counts as one.
  bool IsDirectory(const dirent64& found) const {
    if (found.d_type == DT_DIR) return true;
    if (found.d_type != DT_LNK && found.d_type != DT_UNKNOWN) return false;
    struct stat status;
    return fstatat(dirfd(directory_), found.d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
  }

  DIR* directory_;
  std::unique_ptr<char[]> batch_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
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
