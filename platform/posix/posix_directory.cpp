// Directory existence and enumeration.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/posix/batch_reader.h"
#include "platform/posix/native_names.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/system_calls.h"

namespace addkvqs::posix {
namespace {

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
    FromNativeInto(found->d_name, entry.name);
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
  BatchReader reader_;
  std::string_view batch_;
  std::size_t next_ = 0;
};

// The errors for which a path counts as absent; any other, access denied
// for one, leaves it present.
bool MeansAbsent(int error) {
  return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP;
}

}  // namespace

bool PosixFileSystem::DirectoryExists(std::u16string_view path) {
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

std::unique_ptr<DirectoryListing> PosixFileSystem::FindFiles(std::u16string_view pattern) {
  // The pattern is the directory joined with "*"; everything is listed.
  if (pattern.empty() || pattern.back() != u'*') ThrowErrno(EINVAL);
  pattern.remove_suffix(1);
  const std::string directory = pattern.empty() ? std::string(".") : ToNative(pattern);
  DIR* opened = Calls().opendir(directory.c_str());
  if (opened == nullptr) ThrowLastErrno();
  return std::make_unique<PosixListing>(opened);
}

}  // namespace addkvqs::posix
