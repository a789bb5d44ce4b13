// The file system on Windows, on the wide-character Win32 calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace addkvqs::win32 {

// A file written to take another's place: its name, and what tells it from
// any other file put at that name, the serial number of its volume and its
// index on that volume.
struct WrittenFile {
  std::wstring name;
  std::uint32_t volume = 0;
  std::uint64_t index = 0;
};

class Win32FileSystem final : public FileSystem {
 public:
  const PathStyle& Style() const override { return kWindowsPathStyle; }

  // The system keeps the current directory, and the expansion resolves
  // against it.
  std::u16string CurrentDirectory() override;
  void ChangeDirectory(std::u16string_view path) override;

  void ExpandFullPathInto(std::u16string_view path, FullPath& full) override;
  bool DirectoryExists(std::u16string_view path) override;
  std::unique_ptr<DirectoryListing> FindFiles(std::u16string_view pattern) override;

  std::unique_ptr<File> OpenExisting(std::u16string_view path) override;
  // Always a new file: one left at the name is removed first.
  std::unique_ptr<File> CreateAlways(std::u16string_view path) override;
  // The system has no files without a name: always ERROR_NOT_SUPPORTED.
  std::unique_ptr<UnnamedFile> CreateUnnamed(std::u16string_view path) override;
  void ReplaceWithBackup(std::u16string_view replaced, std::u16string_view replacement,
                         std::u16string_view backup, const LastLook& last_look) override;

 private:
  // Whether `name` still names the file last written to take another's
  // place, and nothing else: not a reparse point, not another file, not a
  // file with a second name.
  bool StillNamesWrittenFile(const std::wstring& name);

  // The last file made to take another's place, from its creation on.
  std::optional<WrittenFile> written_;
};

}  // namespace addkvqs::win32
