// The platform on POSIX systems.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace addkvqs::posix {

// A file written to take another's place: its name, and what tells it from
// any other file put at that name.
struct WrittenFile {
  std::string name;
  dev_t device = 0;
  ino_t inode = 0;
};

class PosixPlatform : public Platform {
 public:
  PosixPlatform(int argc, char** argv);

  const PathStyle& Style() const override { return kPosixPathStyle; }

  CommandLineArguments Arguments() override;
  std::u16string CurrentDirectory() override { return current_directory_; }
  void ChangeDirectory(std::u16string_view path) override;

  // The empty path, the only one that cannot be expanded, fails with
  // EINVAL.
  void ExpandFullPathInto(std::u16string_view path, FullPath& full) override;
  bool DirectoryExists(std::u16string_view path) override;
  std::unique_ptr<DirectoryListing> FindFiles(std::u16string_view pattern) override;
  void LowerCase(std::u16string& text) override;

  std::unique_ptr<File> OpenExisting(std::u16string_view path) override;
  std::unique_ptr<File> CreateAlways(std::u16string_view path) override;
  // A file made with O_TMPFILE, named through /proc/self/fd.
  std::unique_ptr<UnnamedFile> CreateUnnamed(std::u16string_view path) override;
  void ReplaceWithBackup(std::u16string_view replaced, std::u16string_view replacement,
                         std::u16string_view backup, const LastLook& last_look) override;

  std::uint32_t AnsiCodePage() override { return ansi_code_page_; }
  std::unique_ptr<CodePageConverter> OpenCodePage(std::uint32_t code_page) override;

  // Console text is UTF-8 on every kind of handle.
  StreamInfo DescribeStream(StdStream stream) override;
  void WriteStream(StdStream stream, std::string_view bytes) override;
  // A write of a standard stream is a system call on its own descriptor.
  bool CanWriteStreamsFromAnotherThread() override { return true; }

  FailureKind Classify(ErrorCode code) const override;

  bool IsWow64() override;
  std::u16string SearchExecutable(std::u16string_view name) override;

  std::u16string ErrorText(ErrorCode code) override;

 private:
  // Whether `name` still names the file last written to take another's
  // place, and nothing else: not a link, not another file.
  bool StillNamesWrittenFile(const std::string& name);

  // The last file written to take another's place, once it has its name.
  std::optional<WrittenFile> written_;
  std::vector<std::u16string> arguments_;
  std::u16string current_directory_;
  std::uint32_t ansi_code_page_;
  bool output_missing_;
  bool error_missing_;
};

}  // namespace addkvqs::posix
