// The file system on POSIX systems.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/file_system.h"

namespace addkvqs::posix {

// A file written to take another's place: its name, and what tells it from
// any other file put at that name.
struct WrittenFile {
  std::string name;
  dev_t device = 0;
  ino_t inode = 0;
};

class PosixFileSystem final : public FileSystem {
 public:
  // Starts in the directory the process was started in.
  PosixFileSystem();

  const PathStyle& Style() const override { return kPosixPathStyle; }

  std::u16string CurrentDirectory() override { return current_directory_; }
  void ChangeDirectory(std::u16string_view path) override;
  // The empty path, the only one that cannot be expanded, fails with
  // EINVAL.
  void ExpandFullPathInto(std::u16string_view path, FullPath& full) override;
  bool DirectoryExists(std::u16string_view path) override;
  std::unique_ptr<DirectoryListing> FindFiles(std::u16string_view pattern) override;

  std::unique_ptr<File> OpenExisting(std::u16string_view path) override;
  std::unique_ptr<File> CreateAlways(std::u16string_view path) override;
  // A file made with O_TMPFILE, named through /proc/self/fd.
  std::unique_ptr<UnnamedFile> CreateUnnamed(std::u16string_view path) override;
  void ReplaceWithBackup(std::u16string_view replaced, std::u16string_view replacement,
                         std::u16string_view backup, const LastLook& last_look) override;

 private:
  // Whether `name` still names the file last written to take another's
  // place, and nothing else: not a link, not another file.
  bool StillNamesWrittenFile(const std::string& name);

  // Kept as the string it was set to, so that `..` and links resolve the
  // way the user wrote them; the system's own is set along with it.
  std::u16string current_directory_;
  // The last file written to take another's place, once it has its name:
  // set by the creation, asked by the replacement.
  std::optional<WrittenFile> written_;
};

}  // namespace addkvqs::posix
