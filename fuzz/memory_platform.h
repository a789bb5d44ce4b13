// A platform that keeps its files in memory and converts code pages without
// the system, for fuzz targets that load and save the history file. It does
// only what the history file needs; any other call is a fault of the target
// and aborts.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace addkvqs::fuzz {

// The stand-in ANSI code page: every byte is the code unit of its value,
// and a code unit above FF becomes '?'.
inline constexpr std::uint32_t kLatin1CodePage = 28591;

class MemoryPlatform final : public Platform {
 public:
  // `ansi_code_page` is kLatin1CodePage or one of the Unicode code pages.
  explicit MemoryPlatform(std::uint32_t ansi_code_page) : ansi_code_page_(ansi_code_page) {}

  void PutFile(std::u16string_view path, std::string bytes);
  // The bytes of a file, or nullptr when there is none.
  const std::string* FileBytes(std::u16string_view path) const;

  const PathStyle& Style() const override { return kPosixPathStyle; }

  CommandLineArguments Arguments() override;
  std::u16string CurrentDirectory() override;
  bool ChangeDirectory(std::u16string_view path) override;

  FullPathResult ExpandFullPath(std::u16string_view path) override;
  bool DirectoryExists(std::u16string_view path) override;
  std::unique_ptr<DirectoryListing> FindFiles(std::u16string_view pattern) override;
  void LowerCase(std::u16string& text) override;

  std::unique_ptr<File> OpenExisting(std::u16string_view path) override;
  std::unique_ptr<File> CreateAlways(std::u16string_view path) override;
  void ReplaceWithBackup(std::u16string_view replaced, std::u16string_view replacement,
                         std::u16string_view backup,
                         const std::function<void()>& before_retry) override;

  std::uint32_t AnsiCodePage() override { return ansi_code_page_; }
  bool IsCodePageUsable(std::uint32_t code_page) override;
  std::optional<std::u16string> DecodeText(std::uint32_t code_page, std::string_view bytes,
                                           bool strict) override;
  std::string EncodeText(std::uint32_t code_page, std::u16string_view text) override;

  StreamKind QueryStream(StdStream stream) override;
  std::uint32_t ConsoleOutputCodePage() override;
  std::uint32_t RedirectedOutputCodePage() override;
  void WriteStream(StdStream stream, std::string_view bytes) override;

  bool IsWow64() override;
  std::u16string SearchExecutable(std::u16string_view name) override;

  std::u16string ErrorText(ErrorCode code) override;

 private:
  std::uint32_t ansi_code_page_;
  std::map<std::u16string, std::string, std::less<>> files_;
};

}  // namespace addkvqs::fuzz
