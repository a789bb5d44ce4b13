// The platform on Windows, on the wide-character Win32 calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace addkvqs::win32 {

// A file written to take another's place: its name, and what tells it from
// any other file put at that name, the serial number of its volume and its
// index on that volume.
struct WrittenFile {
  std::wstring name;
  std::uint32_t volume = 0;
  std::uint64_t index = 0;
};

class Win32Platform : public Platform {
 public:
  Win32Platform();

  const PathStyle& Style() const override { return kWindowsPathStyle; }

  // Process.
  CommandLineArguments Arguments() override;
  std::u16string CurrentDirectory() override;
  void ChangeDirectory(std::u16string_view path) override;

  // Paths and directories.
  void ExpandFullPathInto(std::u16string_view path, FullPath& full) override;
  bool DirectoryExists(std::u16string_view path) override;
  std::unique_ptr<DirectoryListing> FindFiles(std::u16string_view pattern) override;
  void LowerCase(std::u16string& text) override;

  // Files and their replacement.
  std::unique_ptr<File> OpenExisting(std::u16string_view path) override;
  // Always a new file: one left at the name is removed first.
  std::unique_ptr<File> CreateAlways(std::u16string_view path) override;
  // The system has no files without a name: always ERROR_NOT_SUPPORTED.
  std::unique_ptr<UnnamedFile> CreateUnnamed(std::u16string_view path) override;
  void ReplaceWithBackup(std::u16string_view replaced, std::u16string_view replacement,
                         std::u16string_view backup, const LastLook& last_look) override;

  // Code pages.
  std::uint32_t AnsiCodePage() override { return ansi_code_page_; }
  std::unique_ptr<CodePageConverter> OpenCodePage(std::uint32_t code_page) override;

  // Console.
  // A console takes its output code page, files and pipes the ANSI code page.
  StreamInfo DescribeStream(StdStream stream) override;
  void WriteStream(StdStream stream, std::string_view bytes) override;

  FailureKind Classify(ErrorCode code) const override;

  // Host lookup.
  bool IsWow64() override;
  std::u16string SearchExecutable(std::u16string_view name) override;

  std::u16string ErrorText(ErrorCode code) override;

 private:
  // Whether `name` still names the file last written to take another's
  // place, and nothing else: not a reparse point, not another file, not a
  // file with a second name.
  bool StillNamesWrittenFile(const std::wstring& name);

  // The last file made to take another's place, from its creation on.
  std::optional<WrittenFile> written_;
  // Read once at start: the console streams and the history file use the
  // same number for the whole run.
  std::uint32_t ansi_code_page_;
};

}  // namespace addkvqs::win32
