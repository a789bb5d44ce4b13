// The one interface between the tool and the operating system. Everything
// outside platform/ reaches the system only through it; platform/posix/ and
// platform/win32/ implement it, and tests put their own in its place.
//
// A call reports failure one way only: a failed system call raises EOSError
// carrying the system error code, whatever the call returns otherwise. The
// answers below (a bool, an empty string, the end of a listing) are answers
// about the system's state, never failures in disguise. A caller that owes
// the user another class translates the EOSError; a caller that takes the
// failure as an answer (a listing that cannot start lists nothing, say)
// catches it where it decides, through Succeeds below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/code_pages.h"
#include "common/errors.h"
#include "common/path_style.h"

namespace addkvqs {

// The arguments as the platform hands them over: the raw command line where
// the system keeps one, else the list already split.
struct CommandLineArguments {
  std::optional<std::u16string> raw_command_line;
  std::vector<std::u16string> split;
};

// A path made absolute, and the system's last error code as the expansion
// left it, cleared before the call: a call that succeeds may still leave a
// code there, and the scan's check of its directory looks at it.
struct FullPath {
  std::u16string path;
  ErrorCode left_error = 0;
};

struct DirectoryEntry {
  std::u16string name;  // the long name
  bool is_directory = false;
};

// An open enumeration; closed when the object goes away.
class DirectoryListing {
 public:
  virtual ~DirectoryListing() = default;
  // Fetches the next entry; false at the end. A read that fails ends the
  // listing there, as its end does: the entries before it are the listing.
  virtual bool Next(DirectoryEntry& entry) = 0;
};

// Who owns a file and its permission bits, in the system's own numbers.
struct FileAccess {
  std::uint32_t mode = 0;  // the permission bits, set-id bits included
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  bool operator==(const FileAccess&) const = default;
};

// What tells one state of a file's content from another without reading it.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // the last write time, in the system's own unit
  // The last change of the file or its times, which, unlike the write time,
  // no program can set back; 0 where the system does not tell.
  std::int64_t changed = 0;
  // What a file put in its place takes over; absent where the system keeps
  // owners and permission bits of its own kind, or none.
  std::optional<FileAccess> access = std::nullopt;
  bool operator==(const FileStamp&) const = default;
};

// An open file; closed when the object goes away.
class File {
 public:
  virtual ~File() = default;
  // The size and the last write time of the open file.
  virtual FileStamp Stamp() = 0;
  // The number of bytes from the current position to the end.
  virtual std::uint64_t SizeFromPosition() = 0;
  // One read of up to `count` bytes; returns how many came.
  virtual std::size_t Read(char* into, std::size_t count) = 0;
  // One write; returns the bytes put out, which may be fewer than `count`.
  virtual std::size_t Write(const char* from, std::size_t count) = 0;
  // Closes the file now, raising what the close reports.
  virtual void Close() = 0;
  // For a file made to take the place of the one `original` was taken of:
  // once it is written, and before it has a name or is closed, it gets that
  // file's owner and permission bits, as far as the system lets it; what
  // cannot be set is no failure. Where the replacement itself carries them
  // over, this does nothing.
  virtual void TakeAccessOf(const FileStamp& /*original*/) {}
};

// A file written before it has a name, so that no one sees it half-written
// or sees it at all before the caller is ready: it takes the name it was
// made for when it is closed. One dropped without a close leaves nothing.
class UnnamedFile : public File {
 public:
  // Puts what was written on disk, raising what the flush reports.
  virtual void Flush() = 0;
  // Gives the flushed file its name, in place of a file of that name which
  // CreateAlways would have emptied, and closes it; raises what fails.
  void Close() override = 0;
};

// The conversions between one code page and UTF-16, set up once and used
// for as many texts as a run has.
class CodePageConverter {
 public:
  virtual ~CodePageConverter() = default;
  // Bytes to text, or nothing where they cannot be read as the code page's
  // text: `strict` refuses bytes that are not valid in it, where the other
  // reading takes them leniently.
  virtual std::optional<std::u16string> Decode(std::string_view bytes, bool strict) const = 0;
  virtual std::string Encode(std::u16string_view text) const = 0;
};

enum class StdStream { kOutput, kError };

enum class StreamKind {
  kCharacterDevice,  // a console or terminal: lines go out as they end
  kOther,            // a file or a pipe: written when the buffer is full
  kMissing,          // no handle, or one whose kind cannot be told
};

// What a standard stream is, told once when the stream opens.
struct StreamInfo {
  StreamKind kind = StreamKind::kMissing;
  // The code page its text is written in; 0 for a missing stream.
  std::uint32_t code_page = 0;
};

// The failures the tool tells apart, whatever the system's numbers for them.
enum class FailureKind { kFileNotFound, kAccessDenied, kOther };

class Platform {
 public:
  virtual ~Platform() = default;

  virtual const PathStyle& Style() const = 0;

  // Process.
  virtual CommandLineArguments Arguments() = 0;
  virtual std::u16string CurrentDirectory() = 0;
  virtual void ChangeDirectory(std::u16string_view path) = 0;

  // Paths and directories.
  // The path made absolute against the current directory, from the string
  // alone, into `full`, whose room is reused: the filter expands every
  // history entry. EOSError carries the last error code the failed call
  // left, which may be 0; `full` then holds nothing of use.
  virtual void ExpandFullPathInto(std::u16string_view path, FullPath& full) = 0;
  // The same, answered in a FullPath of its own.
  FullPath ExpandFullPath(std::u16string_view path) {
    FullPath full;
    ExpandFullPathInto(path, full);
    return full;
  }
  virtual bool DirectoryExists(std::u16string_view path) = 0;
  // Starts an enumeration of a pattern ending in "*".
  virtual std::unique_ptr<DirectoryListing> FindFiles(std::u16string_view pattern) = 0;
  // Every code unit to its simple lower-case form, in place.
  virtual void LowerCase(std::u16string& text) = 0;

  // Files.
  // Opens an existing file for reading, others may read but not write.
  virtual std::unique_ptr<File> OpenExisting(std::u16string_view path) = 0;
  // Creates a file for reading and writing, emptying an existing one, with
  // no sharing.
  virtual std::unique_ptr<File> CreateAlways(std::u16string_view path) = 0;
  // An unnamed file in the directory of `path`, to be named `path` when it
  // is closed; where the system has no such files, the call fails as any
  // call the system does not support. Its writes and its flush may run on
  // another thread while this one goes on with calls of its own.
  virtual std::unique_ptr<UnnamedFile> CreateUnnamed(std::u16string_view path) = 0;
  // Puts `replacement`, the file last written through CreateAlways or
  // CreateUnnamed and closed, in place of `replaced`, which becomes
  // `backup`. `last_look` runs as late as the system lets it while nothing
  // is touched yet: before an older `backup` is removed and before
  // `replaced` is given up; what it raises leaves `replaced` and `backup`
  // as they were. A platform that can tell the file written from another
  // put at its name meanwhile raises EFileChangedError for that other one,
  // and leaves both as they were too.
  using LastLook = std::function<void()>;
  virtual void ReplaceWithBackup(std::u16string_view replaced, std::u16string_view replacement,
                                 std::u16string_view backup, const LastLook& last_look) = 0;

  // Code pages.
  virtual std::uint32_t AnsiCodePage() = 0;
  // The converter of a code page; the call fails where the system cannot
  // convert with it.
  virtual std::unique_ptr<CodePageConverter> OpenCodePage(std::uint32_t code_page) = 0;

  // Console.
  // The kind of a standard stream and the code page its text takes: a
  // character device the console's, a file or a pipe the platform's own.
  virtual StreamInfo DescribeStream(StdStream stream) = 0;
  // Writes bytes to a standard stream.
  virtual void WriteStream(StdStream stream, std::string_view bytes) = 0;
  // Whether WriteStream may run on another thread alongside this one's calls.
  virtual bool CanWriteStreamsFromAnotherThread() { return false; }

  // What a failed call's error code means to the tool.
  virtual FailureKind Classify(ErrorCode code) const = 0;

  // Host lookup.
  // True where the 64-bit host executable is the one to look for.
  virtual bool IsWow64() = 0;
  // The full path of the first file of that name along the search order, or
  // empty where there is none.
  virtual std::u16string SearchExecutable(std::u16string_view name) = 0;

  // The system's message text for an error code, untrimmed; empty when the
  // system has none.
  virtual std::u16string ErrorText(ErrorCode code) = 0;
};

// For a caller that takes a failed call as an answer: runs `call`, which
// holds the platform calls and keeps what they give, and tells whether it
// went through. Only a failed system call is such an answer; every other
// error goes on up.
template <typename Call>
bool Succeeds(Call&& call) {
  try {
    call();
    return true;
  } catch (const EOSError&) {
    return false;
  }
}

}  // namespace addkvqs
