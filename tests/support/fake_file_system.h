// The in-memory file system of the tests, fuzz targets and benchmarks:
// files, directories and listings live in plain containers that a user
// fills beforehand and reads afterwards, in either path style, and paths
// are expanded against a current directory of its own. Nothing here
// touches the real system, so everything built on it runs the same on
// every build, the Windows one included.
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

#include "platform/file_system.h"
#include "platform/system_errors.h"

namespace addkvqs::testing {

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

struct ReplaceCall {
  std::u16string replaced, replacement, backup;
};

class FakeFileSystem : public FileSystem {
 public:
  // A failure carries the text `errors` has for its code, as it stands
  // when the call fails.
  explicit FakeFileSystem(SystemErrors& errors, PathStyle style = kWindowsPathStyle);

  // --- What a test sets up -------------------------------------------------
  PathStyle style;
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
  int open_files = 0;     // files opened and not yet destroyed
  int open_listings = 0;  // enumerations not yet closed

  // Bumps the last write time of a file, as another program's write would.
  void Touch(const std::u16string& path) { ++modified_[path]; }

  // --- FileSystem ----------------------------------------------------------
  const PathStyle& Style() const override { return style; }
  std::u16string CurrentDirectory() override { return current_directory; }
  // Fails with file not found where the directory does not exist.
  void ChangeDirectory(std::u16string_view path) override;
  void ExpandFullPathInto(std::u16string_view path, FullPath& full) override;
  bool DirectoryExists(std::u16string_view path) override;
  std::unique_ptr<DirectoryListing> FindFiles(std::u16string_view pattern) override;
  std::unique_ptr<File> OpenExisting(std::u16string_view path) override;
  std::unique_ptr<File> CreateAlways(std::u16string_view path) override;
  std::unique_ptr<UnnamedFile> CreateUnnamed(std::u16string_view path) override;
  // The last look runs right before the files are swapped.
  void ReplaceWithBackup(std::u16string_view replaced, std::u16string_view replacement,
                         std::u16string_view backup, const LastLook& last_look) override;

 private:
  class FakeFile;
  class FakeUnnamedFile;
  [[noreturn]] void Fail(ErrorCode code);
  SystemErrors& errors_;
  std::map<std::u16string, std::int64_t> modified_;
};

// The Windows full-path expansion, from the string alone, for the forms the
// tests use: drive roots, drive-relative paths, a leading backslash,
// `\\server\share`, `\\?\` (left as it is) and relative paths; `/` becomes
// `\`, runs of separators one, `.` and `..` are resolved below the root, and
// trailing periods and blanks of the last component are removed.
std::optional<std::u16string> WindowsFullPath(std::u16string_view current,
                                              std::u16string_view path);

}  // namespace addkvqs::testing
