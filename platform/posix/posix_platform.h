// The platform on POSIX systems.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace addkvqs::posix {

class PosixPlatform : public Platform {
 public:
  PosixPlatform(int argc, char** argv);

  const PathStyle& Style() const override { return kPosixPathStyle; }

  CommandLineArguments Arguments() override;
  std::u16string CurrentDirectory() override { return current_directory_; }
  bool ChangeDirectory(std::u16string_view path) override;

  FullPathResult ExpandFullPath(std::u16string_view path) override;
  void ExpandFullPathInto(std::u16string_view path, FullPathResult& result) override;
  bool IsFullPath(std::u16string_view path) override;
  void PreferLargePages(void* block, std::size_t size) override;
  bool DirectoryExists(std::u16string_view path) override;
  std::unique_ptr<DirectoryListing> FindFiles(std::u16string_view pattern) override;
  void LowerCase(std::u16string& text) override;

  std::unique_ptr<File> OpenExisting(std::u16string_view path) override;
  std::unique_ptr<File> CreateAlways(std::u16string_view path) override;
  // A file made with O_TMPFILE, named through /proc/self/fd.
  std::unique_ptr<UnnamedFile> CreateUnnamed(std::u16string_view path) override;
  void ReplaceWithBackup(std::u16string_view replaced, std::u16string_view replacement,
                         std::u16string_view backup) override;

  std::uint32_t AnsiCodePage() override { return ansi_code_page_; }
  std::unique_ptr<CodePageConverter> OpenCodePage(std::uint32_t code_page) override;

  // Console text is UTF-8 on every kind of handle.
  StreamInfo DescribeStream(StdStream stream) override;
  void WriteStream(StdStream stream, std::string_view bytes) override;
  // A write of a standard stream is a system call on its own descriptor.
  bool CanWriteStreamsAside() override { return true; }
  FailureKind Classify(ErrorCode code) const override;

  bool IsWow64() override;
  std::u16string SearchExecutable(std::u16string_view name) override;

  std::u16string ErrorText(ErrorCode code) override;

 private:
  std::vector<std::u16string> arguments_;
  std::u16string current_directory_;
  std::uint32_t ansi_code_page_;
  bool output_missing_;
  bool error_missing_;
};

}  // namespace addkvqs::posix
