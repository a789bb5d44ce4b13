// The platform on POSIX systems.
#pragma once

#include <cerrno>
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
  bool DirectoryExists(std::u16string_view path) override;
  std::unique_ptr<DirectoryListing> FindFiles(std::u16string_view pattern) override;
  void LowerCase(std::u16string& text) override;

  std::unique_ptr<File> OpenExisting(std::u16string_view path) override;
  std::unique_ptr<File> CreateAlways(std::u16string_view path) override;
  void ReplaceWithBackup(std::u16string_view replaced, std::u16string_view replacement,
                         std::u16string_view backup) override;

  std::uint32_t AnsiCodePage() override { return ansi_code_page_; }
  bool IsCodePageUsable(std::uint32_t code_page) override;
  std::optional<std::u16string> DecodeText(std::uint32_t code_page, std::string_view bytes,
                                           bool strict) override;
  std::string EncodeText(std::uint32_t code_page, std::u16string_view text) override;

  StreamKind QueryStream(StdStream stream) override;
  // Console text is UTF-8 on every kind of handle.
  std::uint32_t ConsoleOutputCodePage() override { return kCodePageUtf8; }
  std::uint32_t RedirectedOutputCodePage() override { return kCodePageUtf8; }
  void WriteStream(StdStream stream, std::string_view bytes) override;
  bool IsAccessDenied(ErrorCode code) const override { return code == EACCES || code == EPERM; }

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
