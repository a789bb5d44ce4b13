// Files and their replacement with a backup.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>

#include "common/error_messages.h"
#include "platform/posix/descriptor_io.h"
#include "platform/posix/native_names.h"
#include "platform/posix/posix_errors.h"
#include "platform/posix/system_calls.h"
#include "platform/succeeds.h"
#include "platform/system_platform.h"

namespace addkvqs {
namespace {

using posix::Calls;
using posix::ReadFully;
using posix::ThrowErrno;
using posix::ThrowLastErrno;
using posix::ToNative;

// Closes a descriptor and raises `error` for it.
[[noreturn]] void CloseAndThrow(int descriptor, int error) {
  Calls().close(descriptor);
  ThrowErrno(error);
}

std::int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// What every open file answers alike, from the descriptor it owns.
template <typename Interface>
class DescriptorFile : public Interface {
 public:
  explicit DescriptorFile(int descriptor) : fd_(descriptor) {}
  ~DescriptorFile() override {
    if (fd_ >= 0) Calls().close(fd_);
  }

  FileStamp Stamp() override {
    struct stat status;
    if (Calls().fstat(fd_, &status) != 0) ThrowLastErrno();
    return {static_cast<std::uint64_t>(status.st_size), Nanoseconds(status.st_mtim),
            Nanoseconds(status.st_ctim),
            FileAccess{status.st_mode & 07777, status.st_uid, status.st_gid}};
  }

  std::uint64_t SizeFromPosition() override {
    struct stat status;
    if (Calls().fstat(fd_, &status) != 0) ThrowLastErrno();
    const off_t position = Calls().lseek(fd_, 0, SEEK_CUR);
    if (position < 0) ThrowLastErrno();
    return status.st_size > position ? static_cast<std::uint64_t>(status.st_size - position) : 0;
  }

  // Reads until `count` bytes came or the file ended.
  std::size_t Read(char* into, std::size_t count) override { return ReadFully(fd_, into, count); }

  std::size_t Write(const char* from, std::size_t count) override {
    for (;;) {
      const ssize_t written = Calls().write(fd_, from, count);
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) ThrowLastErrno();
      return static_cast<std::size_t>(written);
    }
  }

 protected:
  int Descriptor() const { return fd_; }
  // The descriptor, which the caller now closes.
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// A file written to take another's place. Besides its bytes it carries the
// owner and permission bits it is to take over, and what the platform is
// told once the file has its name.
template <typename Interface>
class ReplacementFile : public DescriptorFile<Interface> {
 public:
  ReplacementFile(int descriptor, WrittenFile identity, std::optional<WrittenFile>& written)
      : DescriptorFile<Interface>(descriptor), identity_(std::move(identity)), written_(written) {}

  void TakeAccessOf(const FileStamp& original) override { access_ = original.access; }

 protected:
  // Sets them on the descriptor, so that a link put at the file's name is
  // never followed. The owner comes first: a change of owner clears the
  // set-id bits that the mode may give. What cannot be set is no failure;
  // the file keeps what it was made with.
  void ApplyAccess(int descriptor) const {
    if (!access_) return;
    (void)Calls().fchown(descriptor, static_cast<uid_t>(access_->owner),
                         static_cast<gid_t>(access_->group));
    (void)Calls().fchmod(descriptor, static_cast<mode_t>(access_->mode & 07777));
  }

  void Named() const { written_ = identity_; }
  std::string Name() const { return ToNative(identity_.name); }

 private:
  WrittenFile identity_;
  std::optional<WrittenFile>& written_;
  std::optional<FileAccess> access_;
};

// What tells the file open on `descriptor`, made for `path`, from any other
// put at that name; a failure to tell closes it.
WrittenFile IdentityOf(std::u16string_view path, int descriptor) {
  struct stat status;
  if (Calls().fstat(descriptor, &status) != 0) CloseAndThrow(descriptor, errno);
  return {std::u16string(path), status.st_dev, status.st_ino};
}

// A file that is read.
class PosixFile final : public DescriptorFile<File> {
 public:
  explicit PosixFile(int descriptor) : DescriptorFile(descriptor) {}

  void Close() override {
    if (Calls().close(Release()) != 0) ThrowLastErrno();
  }
};

// A named file written to take the place of another.
class PosixReplacementFile final : public ReplacementFile<File> {
 public:
  using ReplacementFile::ReplacementFile;

  // The file is on disk, with its owner and mode, before it is closed, so
  // that it can take the place of another.
  void Close() override {
    const int descriptor = Release();
    ApplyAccess(descriptor);
    if (Calls().fsync(descriptor) != 0) CloseAndThrow(descriptor, errno);
    if (Calls().close(descriptor) != 0) ThrowLastErrno();
    Named();
  }
};

// Removes a regular file of one name at `name`, so that a new file can take
// the name; a missing file is no failure. A link there is not followed, and
// nothing but a regular file of one name is removed, so that neither what a
// link points to nor another name of a file is ever touched: anything else
// fails as a create in its place would.
void MakeWayFor(const std::string& name) {
  const int descriptor =
      Calls().open(name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (descriptor < 0) {
    if (errno == ENOENT) return;
    ThrowLastErrno();
  }
  struct stat status;
  if (Calls().fstat(descriptor, &status) != 0) CloseAndThrow(descriptor, errno);
  if (!S_ISREG(status.st_mode)) CloseAndThrow(descriptor, EOPNOTSUPP);
  if (status.st_nlink > 1) CloseAndThrow(descriptor, EMLINK);
  Calls().close(descriptor);
  if (Calls().unlink(name.c_str()) != 0 && errno != ENOENT) ThrowLastErrno();
}

// A file made in a directory without a name, which the system drops when
// it is closed unnamed.
class PosixUnnamedFile final : public ReplacementFile<UnnamedFile> {
 public:
  using ReplacementFile::ReplacementFile;

  // The owner and mode are set before the flush, which puts them on disk
  // with the bytes; the file has no name yet for anyone to put a link at.
  void Flush() override {
    ApplyAccess(Descriptor());
    if (Calls().fsync(Descriptor()) != 0) ThrowLastErrno();
    flushed_ = true;
  }

  void Close() override {
    if (!flushed_) Flush();
    const std::string name = Name();
    MakeWayFor(name);
    const int descriptor = Release();
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    if (Calls().linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      CloseAndThrow(descriptor, errno);
    }
    if (Calls().close(descriptor) != 0) ThrowLastErrno();
    Named();
  }

 private:
  bool flushed_ = false;
};

bool HasNoHardLinks(int error) {
  return error == EPERM || error == EXDEV || error == EMLINK || error == ENOTSUP ||
         error == EOPNOTSUPP || error == ENOSYS;
}

// Copies what is left to read of `source` into `copy`, and flushes the copy.
void CopyInto(int source, int copy) {
  char buffer[65536];
  while (const std::size_t got = ReadFully(source, buffer, sizeof buffer)) {
    posix::WriteFully(copy, std::string_view(buffer, got));
  }
  if (Calls().fsync(copy) != 0) ThrowLastErrno();
}

bool SameStamp(const struct stat& before, const struct stat& after) {
  return before.st_size == after.st_size &&
         Nanoseconds(before.st_mtim) == Nanoseconds(after.st_mtim) &&
         Nanoseconds(before.st_ctim) == Nanoseconds(after.st_ctim);
}

// Writes a copy of `from` as the new file `to`, with its permission bits,
// on disk before it returns; a copy that fails half-way is removed again.
// Whatever is at `to` already, a link included, makes it fail. Answers
// false, with the copy removed, where the size or the times of `from`
// changed while it was copied: another program wrote to it, and the copy
// may hold part of that write.
bool CopyToNewFile(const std::string& from, const std::string& to) {
  const int source = Calls().open(from.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC, 0);
  if (source < 0) ThrowLastErrno();
  struct stat before;
  if (Calls().fstat(source, &before) != 0) CloseAndThrow(source, errno);
  const int copy = Calls().open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                before.st_mode & 07777);
  if (copy < 0) CloseAndThrow(source, errno);
  struct stat after;
  try {
    CopyInto(source, copy);
    if (Calls().fstat(source, &after) != 0) ThrowLastErrno();
  } catch (const EOSError&) {
    Calls().close(copy);
    Calls().close(source);
    Calls().unlink(to.c_str());
    throw;
  }
  Calls().close(source);
  if (Calls().close(copy) != 0) {
    const int error = errno;
    Calls().unlink(to.c_str());
    ThrowErrno(error);
  }
  if (SameStamp(before, after)) return true;
  Calls().unlink(to.c_str());
  return false;
}

// After a failed rename the backup just linked is a second name of the
// history, which would follow every later write to it: it goes again. Only
// that link goes; a file another program put at the name meanwhile stays.
void DropBackupLink(const std::string& history, const std::string& backup) {
  struct stat kept;
  struct stat linked;
  if (Calls().lstat(history.c_str(), &kept) != 0 || Calls().lstat(backup.c_str(), &linked) != 0) {
    return;
  }
  if (kept.st_dev == linked.st_dev && kept.st_ino == linked.st_ino) Calls().unlink(backup.c_str());
}

// Puts the history file `history` at `backup` in place of an older backup.
// Neither call follows a link at the backup name: a link put there after
// the removal makes the link or the copy fail. The backup is the old file
// itself where the file system has hard links, else a copy of it; either
// way the history path names the complete old file until the rename puts
// the new one there in one step. A write to the history from the last look
// on goes into the old file, which the link keeps as the backup; a copy
// sees it only if it came while the copy was taken, and answers false then
// rather than lose it.
bool MakeBackup(const std::string& history, const std::string& backup) {
  if (Calls().unlink(backup.c_str()) != 0 && errno != ENOENT) ThrowLastErrno();
  if (Calls().link(history.c_str(), backup.c_str()) == 0) return true;
  if (!HasNoHardLinks(errno)) ThrowLastErrno();
  return CopyToNewFile(history, backup);
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// The directory of the history file, held open while a run replaces the
// file. A lock on it keeps other runs of the tool out of their own
// replacement until this one is done, so that the looks of each see what
// the one before it left, and no run makes its backup of a history that
// another has replaced meanwhile. Programs that take no lock are not kept
// out; where the lock cannot be taken, the run goes on without it.
class HeldDirectory {
 public:
  explicit HeldDirectory(const std::string& path)
      : descriptor_(
            Calls().open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0)) {
    if (descriptor_ >= 0) (void)flock(descriptor_, LOCK_EX);
  }
  ~HeldDirectory() {
    if (descriptor_ >= 0) Calls().close(descriptor_);
  }
  HeldDirectory(const HeldDirectory&) = delete;
  HeldDirectory& operator=(const HeldDirectory&) = delete;

  // The files are in place either way; this only hurries them to disk.
  void Sync() const {
    if (descriptor_ >= 0) Calls().fsync(descriptor_);
  }

 private:
  int descriptor_;
};

}  // namespace

std::unique_ptr<File> SystemFileSystem::OpenExisting(std::u16string_view path) {
  // Non-blocking, so that a FIFO or a device named like the file cannot hang
  // the run; only a regular file is accepted.
  const int descriptor =
      Calls().open(ToNative(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (descriptor < 0) ThrowLastErrno();
  struct stat status;
  if (Calls().fstat(descriptor, &status) != 0) CloseAndThrow(descriptor, errno);
  if (S_ISDIR(status.st_mode)) CloseAndThrow(descriptor, EISDIR);
  if (!S_ISREG(status.st_mode)) CloseAndThrow(descriptor, EOPNOTSUPP);
  return std::make_unique<PosixFile>(descriptor);
}

std::unique_ptr<File> SystemFileSystem::CreateAlways(std::u16string_view path) {
  // The file will be moved over the history. It is a new file, never one
  // opened and emptied, which another program or another run may still
  // hold open and write to; a name that appears between the removal and
  // the create makes the create fail.
  const std::string name = ToNative(path);
  MakeWayFor(name);
  const int descriptor = Calls().open(
      name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
      0600);
  if (descriptor < 0) ThrowLastErrno();
  WrittenFile identity = IdentityOf(path, descriptor);
  const int flags = Calls().fcntl(descriptor, F_GETFL, 0);
  if (flags >= 0) Calls().fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  return std::make_unique<PosixReplacementFile>(descriptor, std::move(identity), written_);
}

// A file made with O_TMPFILE, named through /proc/self/fd.
std::unique_ptr<UnnamedFile> SystemFileSystem::CreateUnnamed(std::u16string_view path) {
  const std::string name = ToNative(path);
  const int descriptor =
      Calls().open(DirectoryOf(name).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (descriptor < 0) ThrowLastErrno();
  return std::make_unique<PosixUnnamedFile>(descriptor, IdentityOf(path, descriptor), written_);
}

bool SystemFileSystem::StillNamesWrittenFile(std::u16string_view name) {
  // Compared as the system sees them.
  const std::string native = ToNative(name);
  if (!written_ || ToNative(written_->name) != native) return false;
  struct stat status;
  if (Calls().lstat(native.c_str(), &status) != 0) {
    if (errno == ENOENT) return false;
    ThrowLastErrno();
  }
  return S_ISREG(status.st_mode) && status.st_dev == written_->volume &&
         status.st_ino == written_->index;
}

void SystemFileSystem::ReplaceWithBackup(std::u16string_view replaced,
                                         std::u16string_view replacement,
                                         std::u16string_view backup, const LastLook& last_look) {
  const std::string target = ToNative(replaced);
  const std::string source = ToNative(replacement);
  const std::string saved = ToNative(backup);

  const HeldDirectory directory(target);
  // An older backup goes only for a history that is still there to take
  // its place.
  struct stat history;
  if (Calls().lstat(target.c_str(), &history) != 0) ThrowLastErrno();
  // Both looks come before the older backup is touched, so that a run that
  // stops at either leaves it as it was. The name is looked at, never
  // followed: what is renamed must be the file that was written, with the
  // owner and mode it was given.
  last_look();
  if (!StillNamesWrittenFile(replacement))
    throw ReplacementFileChanged(FullPathForMessage(*this, replacement));
  if (!MakeBackup(target, saved)) throw HistoryFileChanged(FullPathForMessage(*this, replaced));
  if (Calls().rename(source.c_str(), target.c_str()) != 0) {
    const int error = errno;
    DropBackupLink(target, saved);
    ThrowErrno(error);
  }
  written_.reset();
  directory.Sync();
}

}  // namespace addkvqs
