// The file system as the tool meets it: the path style and the current
// directory that paths are made absolute against, directories and their
// listings, files opened, created and written without a name, and the
// replacement of one file by another with a backup.
//
// A call reports failure one way only: a failed system call raises EOSError
// carrying the system error code, whatever the call returns otherwise. The
// answers below (a bool, the end of a listing) are answers about the
// system's state, never failures in disguise. A caller that owes the user
// another class translates the EOSError; a caller that takes the failure as
// an answer (a listing that cannot start lists nothing, say) catches it
// where it decides, through Succeeds (platform/succeeds.h). Every role of
// the platform reports failure so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "common/path_style.h"
#include "platform/succeeds.h"

namespace addkvqs {

// A path made absolute, and the system's last error code as the expansion
// left it, cleared before the call: a call that succeeds may still leave a
// code there, and the scan's check of its directory looks at it.
struct FullPath {
  std::u16string path;
  ErrorCode left_error = 0;
};

struct DirectoryEntry {
  std::u16string name;  // the long name
  bool is_directory = false;
};

// An open enumeration; closed when the object goes away.
class DirectoryListing {
 public:
  virtual ~DirectoryListing() = default;
  // Fetches the next entry; false at the end. A read that fails ends the
  // listing there, as its end does: the entries before it are the listing.
  virtual bool Next(DirectoryEntry& entry) = 0;
};

// Who owns a file and its permission bits, in the system's own numbers.
struct FileAccess {
  std::uint32_t mode = 0;  // the permission bits, set-id bits included
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  bool operator==(const FileAccess&) const = default;
};

// What tells one state of a file's content from another without reading it.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // the last write time, in the system's own unit
  // The last change of the file or its times, which, unlike the write time,
  // no program can set back; 0 where the system does not tell.
  std::int64_t changed = 0;
  // What a file put in its place takes over; absent where the system keeps
  // owners and permission bits of its own kind, or none.
  std::optional<FileAccess> access = std::nullopt;
  bool operator==(const FileStamp&) const = default;
};

// An open file; closed when the object goes away.
class File {
 public:
  virtual ~File() = default;
  // The size and the last write time of the open file.
  virtual FileStamp Stamp() = 0;
  // The number of bytes from the current position to the end.
  virtual std::uint64_t SizeFromPosition() = 0;
  // One read of up to `count` bytes; returns how many came.
  virtual std::size_t Read(char* into, std::size_t count) = 0;
  // One write; returns the bytes put out, which may be fewer than `count`.
  virtual std::size_t Write(const char* from, std::size_t count) = 0;
  // Closes the file now, raising what the close reports.
  virtual void Close() = 0;
  // For a file made to take the place of the one `original` was taken of:
  // once it is written, and before it has a name or is closed, it gets that
  // file's owner and permission bits, as far as the system lets it; what
  // cannot be set is no failure. Where the replacement itself carries them
  // over, this does nothing.
  virtual void TakeAccessOf(const FileStamp& /*original*/) {}
};

// A file written before it has a name, so that no one sees it half-written
// or sees it at all before the caller is ready: it takes the name it was
// made for when it is closed. One dropped without a close leaves nothing.
class UnnamedFile : public File {
 public:
  // Puts what was written on disk, raising what the flush reports.
  virtual void Flush() = 0;
  // Gives the flushed file its name, in place of a file of that name which
  // CreateAlways would have emptied, and closes it; raises what fails.
  void Close() override = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual const PathStyle& Style() const = 0;

  // The current directory, which relative paths are expanded against.
  virtual std::u16string CurrentDirectory() = 0;
  virtual void ChangeDirectory(std::u16string_view path) = 0;

  // The path made absolute against the current directory, from the string
  // alone, into `full`, whose room is reused: the filter expands every
  // history entry. EOSError carries the last error code the failed call
  // left, which may be 0; `full` then holds nothing of use.
  virtual void ExpandFullPathInto(std::u16string_view path, FullPath& full) = 0;
  virtual bool DirectoryExists(std::u16string_view path) = 0;
  // Starts an enumeration of a pattern ending in "*".
  virtual std::unique_ptr<DirectoryListing> FindFiles(std::u16string_view pattern) = 0;

  // Opens an existing file for reading, others may read but not write.
  virtual std::unique_ptr<File> OpenExisting(std::u16string_view path) = 0;
  // Creates a new file for reading and writing, with no sharing. A file of
  // that name is removed first, that name only: its other names keep their
  // bytes, and what another program still writes into it never reaches the
  // new file. A name that appears meanwhile fails the create.
  virtual std::unique_ptr<File> CreateAlways(std::u16string_view path) = 0;
  // An unnamed file in the directory of `path`, to be named `path` when it
  // is closed; where the system has no such files, the call fails as any
  // call the system does not support. Its writes and its flush may run on
  // another thread while this one goes on with calls of its own.
  virtual std::unique_ptr<UnnamedFile> CreateUnnamed(std::u16string_view path) = 0;
  // Puts `replacement`, the file last written through CreateAlways or
  // CreateUnnamed and closed, in place of `replaced`, which becomes
  // `backup`. `last_look` runs as late as the system lets it while nothing
  // is touched yet: before an older `backup` is removed and before
  // `replaced` is given up; what it raises leaves `replaced` and `backup`
  // as they were. A file system that can tell the file written from
  // another put at its name meanwhile raises EFileChangedError for that
  // other one, and leaves both as they were too.
  using LastLook = std::function<void()>;
  virtual void ReplaceWithBackup(std::u16string_view replaced, std::u16string_view replacement,
                                 std::u16string_view backup, const LastLook& last_look) = 0;
};

// The path made absolute, answered in a FullPath of its own.
inline FullPath ExpandFullPath(FileSystem& files, std::u16string_view path) {
  FullPath full;
  files.ExpandFullPathInto(path, full);
  return full;
}

// The full path of `path` where it expands, else `path` as given: how a
// message names a file.
inline std::u16string FullPathForMessage(FileSystem& files, std::u16string_view path) {
  std::u16string full(path);
  Succeeds([&] { full = ExpandFullPath(files, path).path; });
  return full;
}

}  // namespace addkvqs
