// Where the walks and the hostile tests work and what they look at there:
// a scratch directory, the plain steps that build a fixture in it, the exact
// kind and bytes of a file or where a link points, bytes escaped for
// messages, the sorted names in a directory. Written on the standard library
// only, so that the POSIX and the Windows walks share it; no Windows test
// makes links or fifos.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace addkvqs::fault {

// A fresh directory under the system's temporary directory, private to the
// user, removed with everything in it by the destructor.
class ScratchRoot {
 public:
  ScratchRoot();
  ~ScratchRoot();
  ScratchRoot(const ScratchRoot&) = delete;
  ScratchRoot& operator=(const ScratchRoot&) = delete;
  const std::string& Path() const { return path_; }
  // A name in the directory, joined with the system's separator.
  std::string operator/(std::string_view name) const;

 private:
  std::string path_;
};

// What a path names, without following a link at its end.
struct FileState {
  enum class Kind { kAbsent, kRegular, kSymlink, kDirectory, kFifo, kOther };
  Kind kind = Kind::kAbsent;
  std::string content;  // the bytes of a regular file, the target of a link

  static FileState Absent() { return {}; }
  static FileState Regular(std::string bytes) { return {Kind::kRegular, std::move(bytes)}; }
  static FileState Symlink(std::string target) { return {Kind::kSymlink, std::move(target)}; }
  static FileState Directory() { return {Kind::kDirectory, {}}; }
  static FileState Fifo() { return {Kind::kFifo, {}}; }
  bool operator==(const FileState&) const = default;
};
FileState Inspect(const std::string& path);
void PrintTo(const FileState& state, std::ostream* out);

// Bytes with everything outside printable ASCII written as \xNN, CR and LF
// as \r and \n.
std::string Escaped(std::string_view bytes);

void WriteBytes(const std::string& path, std::string_view bytes);
// Fails when the directory is there already.
void MakeDirectory(const std::string& path);
void RemoveTree(const std::string& path);
// The names in a directory, sorted, without "." and "..".
std::vector<std::string> ListNames(const std::string& directory);

}  // namespace addkvqs::fault
