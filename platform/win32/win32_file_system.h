// The file system on Windows, on the wide-character Win32 calls.
#pragma once

#include "platform/file_system.h"

namespace addkvqs::win32 {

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
  std::unique_ptr<File> CreateAlways(std::u16string_view path) override;
  // The system has no files without a name: always ERROR_NOT_SUPPORTED.
  std::unique_ptr<UnnamedFile> CreateUnnamed(std::u16string_view path) override;
  void ReplaceWithBackup(std::u16string_view replaced, std::u16string_view replacement,
                         std::u16string_view backup, const LastLook& last_look) override;
};

}  // namespace addkvqs::win32
