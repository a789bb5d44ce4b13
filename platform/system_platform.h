// The roles of the system the tool was built for, declared once here:
// platform/posix/ or platform/win32/, whichever the build takes, defines
// their members. What a role keeps is said in portable terms; anything
// that only one system has stays in that system's files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace addkvqs {

// A file written to take another's place: its name, and what tells it from
// any other file put at that name, the device (or volume) it is on and its
// number (inode or index) there.
struct WrittenFile {
  std::u16string name;
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
};

class SystemFileSystem final : public FileSystem {
 public:
  // Starts in the directory the process was started in.
  SystemFileSystem();

  const PathStyle& Style() const override;
  std::u16string CurrentDirectory() override;
  void ChangeDirectory(std::u16string_view path) override;
  void ExpandFullPathInto(std::u16string_view path, FullPath& full) override;
  bool DirectoryExists(std::u16string_view path) override;
  std::unique_ptr<DirectoryListing> FindFiles(std::u16string_view pattern) override;
  std::unique_ptr<File> OpenExisting(std::u16string_view path) override;
  // Always a new file: one left at the name is removed first.
  std::unique_ptr<File> CreateAlways(std::u16string_view path) override;
  std::unique_ptr<UnnamedFile> CreateUnnamed(std::u16string_view path) override;
  void ReplaceWithBackup(std::u16string_view replaced, std::u16string_view replacement,
                         std::u16string_view backup, const LastLook& last_look) override;

 private:
  // Whether `name` still names the file last written to take another's
  // place, and nothing else: not a link, not another file.
  bool StillNamesWrittenFile(std::u16string_view name);

  // Where the system's own current directory would not keep `..` and links
  // the way the user wrote them, the string it was last set to; empty where
  // the system's own serves.
  std::u16string current_directory_;
  // The last file written to take another's place: set by the creation,
  // asked by the replacement.
  std::optional<WrittenFile> written_;
};

class SystemTextServices final : public TextServices {
 public:
  explicit SystemTextServices(std::uint32_t ansi_code_page) : ansi_code_page_(ansi_code_page) {}

  void LowerCase(std::u16string& text) override;
  std::uint32_t AnsiCodePage() override { return ansi_code_page_; }
  std::unique_ptr<CodePageConverter> OpenCodePage(std::uint32_t code_page) override;

 private:
  std::uint32_t ansi_code_page_;
};

class SystemStdStreams final : public StdStreams {
 public:
  // Takes the standard streams over as the process was started with them.
  explicit SystemStdStreams(std::uint32_t ansi_code_page);

  StreamInfo DescribeStream(StdStream stream) override;
  void WriteStream(StdStream stream, std::string_view bytes) override;
  bool CanWriteStreamsFromAnotherThread() override;

 private:
  // What files and pipes take where the system writes console text in the
  // ANSI code page; unused where it writes UTF-8 to every kind of handle.
  [[maybe_unused]] std::uint32_t ansi_code_page_;
  // Which streams were closed when the process started, where the system
  // puts a placeholder in their place.
  bool output_missing_ = false;
  bool error_missing_ = false;
};

class SystemProcess final : public Process {
 public:
  // `argc` and `argv` are main's, which a system that keeps the command line
  // itself ignores; `files` gives the current directory where the search is
  // the tool's own.
  SystemProcess(int argc, char** argv, FileSystem& files);

  CommandLineArguments Arguments() override;
  bool IsWow64() override;
  std::u16string SearchExecutable(std::u16string_view name) override;

 private:
  std::vector<std::u16string> arguments_;
  FileSystem& files_;
};

class SystemErrorCodes final : public SystemErrors {
 public:
  std::u16string ErrorText(ErrorCode code) override;
  FailureKind Classify(ErrorCode code) const override;
};

// The ANSI code page of the system, or the one its locale stands for.
std::uint32_t ReadAnsiCodePage();

// One implementation of each role, made once at program start before
// anything is written.
class SystemPlatform {
 public:
  SystemPlatform(int argc, char** argv)
      : streams_(ansi_code_page_), text_(ansi_code_page_), process_(argc, argv, files_) {}

  // The roles, good for as long as this object lives.
  Platform Roles() { return {files_, text_, streams_, process_, errors_}; }

 private:
  // Read once at start: the console streams and the history file use the
  // same number for the whole run.
  const std::uint32_t ansi_code_page_ = ReadAnsiCodePage();
  // Before the files: it takes the standard streams before anything opens a
  // file.
  SystemStdStreams streams_;
  SystemFileSystem files_;
  SystemTextServices text_;
  SystemProcess process_;
  SystemErrorCodes errors_;
};

}  // namespace addkvqs
