// The in-memory platform of the tests, fuzz targets and benchmarks: files,
// directories, listings, code pages and the two standard streams live in
// plain containers that a user fills beforehand and reads afterwards, in
// either path style. Nothing here touches the real system, so everything
// built on it runs the same on every build, the Windows one included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf.h"
#include "platform/platform.h"

namespace addkvqs::testing {

// The ANSI code page the fake reports unless a test sets another. Its table
// is a small stand-in: Latin-1, with the euro sign at 0x80 and no mapping at
// 0x81 (which decodes to U+FFFD); characters outside it encode as "?".
inline constexpr std::uint32_t kFakeAnsiCodePage = 1252;

// A second ANSI code page that holds every byte: each byte is the code unit
// of its value, and a code unit above FF encodes as "?". Where the save must
// be lossless for every such code unit, this is the one to report.
inline constexpr std::uint32_t kLatin1CodePage = 28591;

// Two stand-ins for a double-byte ANSI code page, alike but for a lead byte
// before a byte that cannot follow it. Bytes 00-7F are ASCII and A1-DF
// characters of one byte (U+FF61 on); 81-9F and E0-FC lead a character of
// two bytes, whose second byte is 40-7E or 80-FC. Pairs led by ED and EE
// read as the same characters as those led by FA and FB, which are what
// those characters write back as; pairs led by F0-F9, the bytes 80, A0 and
// FD-FF and a lead byte at the very end read as U+FFFD. Characters outside
// the code page encode as "?".
//
// In the first, a lead byte before a byte that cannot follow it reads as
// U+FFFD, and that byte is read on its own (as the Linux build's tables
// read it).
inline constexpr std::uint32_t kFakeDoubleByteCodePage = 932;
// In the second, a lead byte takes any byte but NUL after it for its
// second byte, a CR or an LF among them (as the Windows conversion does
// under Wine): a line break can vanish into a character.
inline constexpr std::uint32_t kFakeDoubleByteAnyTrailCodePage = 936;

// Accepts every byte handed to one write.
inline constexpr std::size_t kWriteAll = static_cast<std::size_t>(-1);

// The code a file write fails with where its faults say 0.
inline constexpr ErrorCode kFakeWriteFault = 29;

// What the expansion of one exact path answers: the path and the last error
// code the call left, or, where it fails, nothing and the code it fails with.
struct ExpansionResult {
  bool ok = false;
  std::u16string path;
  ErrorCode last_error = 0;
};

// What goes wrong with one file of the fake.
struct FileFaults {
  // The size the open file reports instead of its real one.
  std::optional<std::uint64_t> reported_size;
  // One read delivers at most this many bytes.
  std::optional<std::size_t> read_limit;
  // A read fails with this code.
  ErrorCode read_error = 0;
  // The n-th write (from 0) puts out at most writes[n] bytes; 0 is a write
  // that fails with kFakeWriteFault. Writes past the end of the list accept
  // everything.
  std::vector<std::size_t> writes;
  // Closing fails with this code.
  ErrorCode close_error = 0;
};

// One write as the file received it.
struct FileWrite {
  std::size_t handed = 0;  // bytes offered
  std::size_t accepted = 0;
  bool operator==(const FileWrite&) const = default;
  friend void PrintTo(const FileWrite& write, std::ostream* os) {
    *os << write.accepted << " of " << write.handed;
  }
};

struct StreamWrite {
  StdStream stream;
  std::string bytes;
  bool failed = false;
};

struct ReplaceCall {
  std::u16string replaced, replacement, backup;
};

class FakePlatform : public Platform {
 public:
  explicit FakePlatform(PathStyle style = kWindowsPathStyle);

  // --- What a test sets up -------------------------------------------------
  PathStyle style;
  CommandLineArguments arguments;
  std::u16string current_directory;
  // The expansion of a path against the current directory; Windows form by
  // default. Answers nothing for a path it cannot expand.
  std::function<std::optional<std::u16string>(std::u16string_view current,
                                              std::u16string_view path)>
      expander;
  // Results given for exact paths instead of the expander's.
  std::map<std::u16string, ExpansionResult> expansion_results;
  std::set<std::u16string> existing_directories;
  // Listings by the pattern FindFiles is given; a pattern not here cannot
  // start, and fails with file not found.
  std::map<std::u16string, std::vector<DirectoryEntry>> listings;
  // Files by their exact path.
  std::map<std::u16string, std::string> files;
  std::map<std::u16string, ErrorCode> open_errors;
  std::map<std::u16string, ErrorCode> create_errors;
  std::map<std::u16string, FileFaults> file_faults;
  ErrorCode replace_error = 0;
  std::uint32_t ansi_code_page = kFakeAnsiCodePage;
  // What UTF-8 encoding makes of a lone surrogate; the POSIX platform
  // unescapes the ones that carry a byte.
  LoneSurrogate utf8_lone_surrogates = LoneSurrogate::kReplace;
  StreamKind stream_kinds[2] = {StreamKind::kCharacterDevice, StreamKind::kCharacterDevice};
  // The code page of a character device, and of any other stream.
  std::uint32_t console_code_page = kCodePageUtf8;
  std::uint32_t redirected_code_page = kFakeAnsiCodePage;
  // The n-th write (from 1) of a stream fails with the code.
  std::map<std::size_t, ErrorCode> stream_write_errors[2];
  // Whether the streams may be written from another thread. The writes
  // then touch nothing but the members of streams.
  bool streams_written_from_another_thread = false;
  // Whether files may be made without a name. Such a file keeps its bytes
  // to itself until its close names it, so that it may be written and
  // flushed on another thread. A path with a create error gets none: the
  // call fails with that error, and without such files with code 50, not
  // supported.
  bool unnamed_files = false;
  // What goes wrong with the unnamed files: their writes as for any file,
  // the flush, and the close that names them.
  std::vector<std::size_t> unnamed_writes;
  ErrorCode unnamed_flush_error = 0;
  ErrorCode unnamed_name_error = 0;
  // What the error codes mean; every other code is kOther.
  std::map<ErrorCode, FailureKind> failure_kinds = {{2, FailureKind::kFileNotFound},
                                                    {5, FailureKind::kAccessDenied}};
  bool wow64 = true;
  ErrorCode wow64_error = 0;
  std::map<std::u16string, std::u16string> executables;  // name -> full path
  ErrorCode search_error = 0;
  bool search_throws_foreign = false;  // an exception outside the family
  std::map<ErrorCode, std::u16string> error_texts;
  // Called after a file was closed, as another program could act then.
  std::function<void(const std::u16string& path)> after_close;
  // Called once the replacement has begun, right before its last look.
  std::function<void()> before_last_look;

  // --- What the fake saw ---------------------------------------------------
  std::vector<std::u16string> directory_changes;
  std::vector<std::u16string> find_patterns;
  std::vector<std::u16string> opened, created;
  // The paths unnamed files were made for, and those they were named.
  std::vector<std::u16string> made_unnamed, named;
  std::map<std::u16string, std::vector<FileWrite>> file_writes;
  std::vector<ReplaceCall> replacements;
  std::vector<StreamWrite> stream_writes;
  std::vector<std::u16string> searched_names;
  std::vector<std::uint32_t> opened_code_pages;  // usable or not
  int stream_queries[2] = {0, 0};                // descriptions asked for
  int wow64_queries = 0;
  int open_files = 0;     // files opened and not yet destroyed
  int open_listings = 0;  // enumerations not yet closed

  // The bytes that reached a stream, in order.
  std::string Written(StdStream stream) const;
  // Bumps the last write time of a file, as another program's write would.
  void Touch(const std::u16string& path) { ++modified_[path]; }

  // --- Platform ------------------------------------------------------------
  const PathStyle& Style() const override { return style; }
  CommandLineArguments Arguments() override { return arguments; }
  std::u16string CurrentDirectory() override { return current_directory; }
  // Fails with file not found where the directory does not exist.
  void ChangeDirectory(std::u16string_view path) override;
  void ExpandFullPathInto(std::u16string_view path, FullPath& full) override;
  bool DirectoryExists(std::u16string_view path) override;
  std::unique_ptr<DirectoryListing> FindFiles(std::u16string_view pattern) override;
  void LowerCase(std::u16string& text) override;
  std::unique_ptr<File> OpenExisting(std::u16string_view path) override;
  std::unique_ptr<File> CreateAlways(std::u16string_view path) override;
  std::unique_ptr<UnnamedFile> CreateUnnamed(std::u16string_view path) override;
  // The last look runs right before the files are swapped.
  void ReplaceWithBackup(std::u16string_view replaced, std::u16string_view replacement,
                         std::u16string_view backup, const LastLook& last_look) override;
  std::uint32_t AnsiCodePage() override { return ansi_code_page; }
  std::unique_ptr<CodePageConverter> OpenCodePage(std::uint32_t code_page) override;
  StreamInfo DescribeStream(StdStream stream) override;
  void WriteStream(StdStream stream, std::string_view bytes) override;
  bool CanWriteStreamsFromAnotherThread() override { return streams_written_from_another_thread; }
  FailureKind Classify(ErrorCode code) const override;
  bool IsWow64() override;
  std::u16string SearchExecutable(std::u16string_view name) override;
  std::u16string ErrorText(ErrorCode code) override;

 private:
  class FakeFile;
  class FakeUnnamedFile;
  class FakeConverter;
  [[noreturn]] void Fail(ErrorCode code);
  std::map<std::u16string, std::int64_t> modified_;
  std::size_t stream_write_count_[2] = {0, 0};
};

// The Windows full-path expansion, from the string alone, for the forms the
// tests use: drive roots, drive-relative paths, a leading backslash,
// `\\server\share`, `\\?\` (left as it is) and relative paths; `/` becomes
// `\`, runs of separators one, `.` and `..` are resolved below the root, and
// trailing periods and blanks of the last component are removed.
std::optional<std::u16string> WindowsFullPath(std::u16string_view current,
                                              std::u16string_view path);

}  // namespace addkvqs::testing
