/*
 * Keeps a whole file system in maps and vectors: opening or creating a file hands out an object
 * that reaches back into those maps by path, and failures are thrown as OS errors where a user has
 * set them up. A named file works on the shared maps directly, while an unnamed one gathers its
 * bytes privately and puts them into the maps on Close. The objects handed out hold references
 * into the file system, so it has to outlive them.
 */
#include "tests/support/fake_file_system.h"

#include <algorithm>

#include "common/error_messages.h"

namespace addkvqs::testing {
namespace {

constexpr ErrorCode kFileNotFound = 2;
constexpr ErrorCode kNotSupported = 50;
constexpr ErrorCode kInvalidName = 123;

bool IsSeparator(char16_t c) {
  return c == u'\\' || c == u'/';
}

// Gives `C:\work\` and `C:\work` one spelling, since directories are looked up by exact string.
std::u16string WithoutTrailingSeparator(std::u16string path) {
  // "C:\" and "/" keep theirs: they are roots.
  while (path.size() > 1 && IsSeparator(path.back()) && !(path.size() == 3 && path[1] == u':')) {
    path.pop_back();
  }
  return path;
}

// Resolves `.` and `..` of a run of components below a root.
std::vector<std::u16string> Components(std::u16string_view rest) {
  std::vector<std::u16string> components;
  std::size_t begin = 0;
  // The bound is inclusive so that an empty rest still ends cleanly, with begin one past the size.
  // For `\a\..\b` the pieces are an empty one, `a`, `..` and `b`, which leaves just `b`.
  while (begin <= rest.size()) {
    std::size_t end = begin;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::u16string component(rest.substr(begin, end - begin));
    if (component == u"..") {
      // At the root there is nothing to drop, so `C:\..\a` becomes `C:\a`.
      if (!components.empty()) components.pop_back();
    } else if (!component.empty() && component != u".") {
      components.push_back(component);
    }
    begin = end + 1;
  }
  return components;
}

// Walks its own copy of the entries; the counter it refers to is up for as long as the object
// lives.
class FakeListing : public DirectoryListing {
 public:
  FakeListing(std::vector<DirectoryEntry> entries, int& open)
      : entries_(std::move(entries)), open_(open) {
    ++open_;
  }
  ~FakeListing() override { --open_; }
  bool Next(DirectoryEntry& entry) override {
    if (next_ == entries_.size()) return false;
    entry = entries_[next_++];
    return true;
  }

 private:
  std::vector<DirectoryEntry> entries_;
  std::size_t next_ = 0;
  int& open_;
};

}  // namespace

std::optional<std::u16string> WindowsFullPath(std::u16string_view current,
                                              std::u16string_view path) {
  if (path.empty()) return std::nullopt;
  std::u16string p(path);
  // Done first, so that every test below needs to look for backslashes only.
  std::replace(p.begin(), p.end(), u'/', u'\\');
  if (p.starts_with(u"\\\\?\\")) return p;
  const bool trailing_separator = p.back() == u'\\';
  if (!trailing_separator) {
    // Trailing periods and blanks of the last component go.
    const std::size_t last = p.find_last_of(u'\\') + 1;
    // Without a backslash, find_last_of gives npos and the added one wraps to 0, so the component
    // is then all of p.
    const std::u16string_view component = std::u16string_view(p).substr(last);
    // These two consist of periods alone and would be trimmed away before Components could resolve
    // them.
    if (component != u"." && component != u"..") {
      std::size_t end = p.size();
      while (end > last && (p[end - 1] == u'.' || p[end - 1] == u' ')) --end;
      p.resize(end);
    }
  }
  // Nothing but periods and blanks: the directory itself.
  if (p.empty()) p = u".\\";
  std::u16string root;
  std::u16string rest;
  // The current directory has to begin with a drive and a colon, as `C:\work` does; what follows
  // these two characters is its path below the root.
  const std::u16string_view current_drive = current.substr(0, 2);
  if (p.starts_with(u"\\\\")) {
    // \\server\share is the root.
    std::size_t end = p.find(u'\\', 2);
    if (end != std::u16string::npos) end = p.find(u'\\', end + 1);
    root = p.substr(0, end);
    if (end != std::u16string::npos) rest = p.substr(end);
  } else if (p.size() >= 2 && p[1] == u':') {
    root = p.substr(0, 2);
    if (p.size() > 2 && p[2] == u'\\') {
      rest = p.substr(2);
    } else if ((root[0] | 0x20) == (current_drive[0] | 0x20)) {
      // A drive-relative path on the current drive: `c:a` in `C:\work` gives `C:\work\a`, with the
      // drive letter spelled as in the current directory.
      rest = std::u16string(current.substr(2)) + u'\\' + p.substr(2);
      root = current_drive;
    } else {
      // One current directory is kept, not one per drive, so `D:a` counts from the root of D:
      // while the current drive is C:.
      rest = u'\\' + p.substr(2);
    }
  } else if (p.front() == u'\\') {
    root = current_drive;
    rest = p;
  } else {
    root = current_drive;
    rest = std::u16string(current.substr(2)) + u'\\' + p;
  }
  std::u16string full = root;
  for (const std::u16string& component : Components(rest)) {
    full += u'\\';
    full += component;
  }
  // A bare root needs its backslash: `C:\..` has joined to `C:` and becomes `C:\`. The test of
  // p.back() covers a last component trimmed to nothing, so `C:\a\...` gives `C:\a\`.
  if (full == root || trailing_separator || p.back() == u'\\') full += u'\\';
  return full;
}

namespace {

// One write as `faults` let it through (see FileFaults::writes): the bytes
// accepted go onto `bytes`, and the write onto `writes`.
std::size_t TakeWrite(const std::vector<std::size_t>& faults, std::vector<FileWrite>& writes,
                      std::string& bytes, const char* from, std::size_t count) {
  std::size_t accepted = count;
  // The length of the log is the number of this write, so it has to be read before the push below.
  // With faults {3, 0}, a write of 5 bytes takes 3, the next one throws, and the third takes
  // everything.
  if (writes.size() < faults.size()) accepted = std::min(count, faults[writes.size()]);
  // Logged before the throw, so a failed write appears with 0 accepted and uses up its place in
  // the faults. A write of no bytes is logged too but does not fail.
  writes.push_back({count, accepted});
  // Without the system's text: an unnamed file's write touches nothing
  // of the file system.
  if (accepted == 0 && count > 0) throw MakeOSError(kFakeWriteFault, u"");
  bytes.append(from, accepted);
  return accepted;
}

}  // namespace

// Holds just a path and a read position; bytes, times and faults are looked up at each call, so
// changes made while the file is open take effect at once.
class FakeFileSystem::FakeFile : public File {
 public:
  FakeFile(FakeFileSystem& files, std::u16string path) : files_(files), path_(std::move(path)) {
    ++files_.open_files;
  }
  ~FakeFile() override { --files_.open_files; }

  // A write or a touch changes both times.
  FileStamp Stamp() override {
    const std::int64_t modified = files_.modified_[path_];
    return {Size(), modified, modified};
  }
  std::uint64_t SizeFromPosition() override { return Size() - position_; }

  std::size_t Read(char* into, std::size_t count) override {
    const FileFaults& faults = Faults();
    if (faults.read_error != 0) files_.Fail(faults.read_error);
    const std::string& bytes = files_.files[path_];
    // Works from the real bytes, whatever size Stamp reports, and gives 0 at the end. Ten bytes
    // with a read limit of 4 arrive as 4, 4 and 2.
    std::size_t take = std::min(count, bytes.size() - position_);
    if (faults.read_limit) take = std::min(take, *faults.read_limit);
    std::copy_n(bytes.data() + position_, take, into);
    position_ += take;
    return take;
  }

  std::size_t Write(const char* from, std::size_t count) override {
    const FileFaults& faults = Faults();
    return TakeWrite(faults.writes, files_.file_writes[path_], files_.files[path_], from, count);
  }

  void Close() override {
    // A failing close skips the hook. The open count drops in the destructor, not here.
    if (Faults().close_error != 0) files_.Fail(Faults().close_error);
    if (files_.after_close) files_.after_close(path_);
  }

 private:
  // A path without an entry gets a default one, which means no faults.
  const FileFaults& Faults() { return files_.file_faults[path_]; }
  std::uint64_t Size() {
    const auto& reported = Faults().reported_size;
    return reported ? *reported : files_.files[path_].size();
  }

  FakeFileSystem& files_;
  std::u16string path_;
  std::size_t position_ = 0;
};

// Copies its faults and error text when it is made, so that Write and Flush need no shared state.
// The constructor, Close and the destructor do change the file system, without a lock, and belong
// on its own thread.
class FakeFileSystem::FakeUnnamedFile : public UnnamedFile {
 public:
  FakeUnnamedFile(FakeFileSystem& files, std::u16string path)
      : files_(files), path_(std::move(path)), faults_(files.unnamed_writes) {
    ++files_.open_files;
  }
  ~FakeUnnamedFile() override { --files_.open_files; }

  FileStamp Stamp() override { return {bytes_.size(), 0}; }
  std::uint64_t SizeFromPosition() override { return 0; }
  std::size_t Read(char*, std::size_t) override { return 0; }

  // Touches nothing of the file system: it may run on another thread.
  std::size_t Write(const char* from, std::size_t count) override {
    return TakeWrite(faults_, writes_, bytes_, from, count);
  }

  void Flush() override {
    if (flush_error_ != 0) throw MakeOSError(flush_error_, error_text_);
  }

  void Close() override {
    // Checked before anything is stored: when naming fails, a file already at the path keeps its
    // bytes.
    if (files_.unnamed_name_error != 0) files_.Fail(files_.unnamed_name_error);
    files_.named.push_back(path_);
    files_.files[path_] = bytes_;
    ++files_.modified_[path_];
    files_.file_writes[path_] = writes_;
    if (files_.after_close) files_.after_close(path_);
  }

 private:
  FakeFileSystem& files_;
  std::u16string path_;
  const std::vector<std::size_t> faults_;
  // Initialised in the order of declaration: files_ has to come before this member, and this one
  // before error_text_.
  const ErrorCode flush_error_ = files_.unnamed_flush_error;
  const std::u16string error_text_ = files_.errors_.ErrorText(flush_error_);
  std::string bytes_;
  std::vector<FileWrite> writes_;
};

FakeFileSystem::FakeFileSystem(SystemErrors& errors, PathStyle path_style)
    : style(path_style), expander(WindowsFullPath), errors_(errors) {
  current_directory = style.windows_form ? u"C:\\work" : u"/work";
}

// Never returns, and callers rely on that: FindFiles uses its iterator right after the check.
void FakeFileSystem::Fail(ErrorCode code) {
  throw MakeOSError(code, errors_.ErrorText(code));
}

void FakeFileSystem::ChangeDirectory(std::u16string_view path) {
  directory_changes.emplace_back(path);
  const FullPath full = ExpandFullPath(*this, path);
  // The current directory is assigned after this check, so a failed change leaves it as it was.
  if (!DirectoryExists(full.path)) Fail(kFileNotFound);
  current_directory = WithoutTrailingSeparator(full.path);
}

void FakeFileSystem::ExpandFullPathInto(std::u16string_view path, FullPath& full) {
  const auto given = expansion_results.find(std::u16string(path));
  // Matched against the path as given, before any expansion. A successful result may still carry a
  // nonzero last error.
  if (given != expansion_results.end()) {
    if (!given->second.ok) Fail(given->second.last_error);
    full = {given->second.path, given->second.last_error};
    return;
  }
  std::optional<std::u16string> expanded = expander(current_directory, path);
  if (!expanded) Fail(kInvalidName);
  full = {std::move(*expanded), 0};
}

bool FakeFileSystem::DirectoryExists(std::u16string_view path) {
  return existing_directories.contains(WithoutTrailingSeparator(std::u16string(path)));
}

std::unique_ptr<DirectoryListing> FakeFileSystem::FindFiles(std::u16string_view pattern) {
  find_patterns.emplace_back(pattern);
  const auto listing = listings.find(std::u16string(pattern));
  if (listing == listings.end()) Fail(kFileNotFound);
  // The listing gets a copy, so later changes to `listings` do not disturb a running enumeration.
  return std::make_unique<FakeListing>(listing->second, open_listings);
}

std::unique_ptr<File> FakeFileSystem::OpenExisting(std::u16string_view path) {
  const std::u16string name(path);
  opened.push_back(name);
  // A set error wins even where the file exists.
  if (const auto error = open_errors.find(name); error != open_errors.end()) Fail(error->second);
  if (!files.contains(name)) Fail(kFileNotFound);
  return std::make_unique<FakeFile>(*this, name);
}

std::unique_ptr<File> FakeFileSystem::CreateAlways(std::u16string_view path) {
  const std::u16string name(path);
  created.push_back(name);
  if (const auto error = create_errors.find(name); error != create_errors.end()) {
    Fail(error->second);
  }
  // Reached only without a create error, so a failed creation keeps the old bytes. Clearing the
  // log restarts the count that the write faults go by.
  files[name].clear();
  ++modified_[name];
  file_writes[name].clear();
  return std::make_unique<FakeFile>(*this, name);
}

std::unique_ptr<UnnamedFile> FakeFileSystem::CreateUnnamed(std::u16string_view path) {
  const std::u16string name(path);
  if (!unnamed_files) Fail(kNotSupported);
  if (const auto error = create_errors.find(name); error != create_errors.end()) {
    Fail(error->second);
  }
  made_unnamed.push_back(name);
  return std::make_unique<FakeUnnamedFile>(*this, name);
}

void FakeFileSystem::ReplaceWithBackup(std::u16string_view replaced,
                                       std::u16string_view replacement, std::u16string_view backup,
                                       const LastLook& last_look) {
  replacements.push_back(
      {std::u16string(replaced), std::u16string(replacement), std::u16string(backup)});
  if (before_last_look) before_last_look();
  // If the last look throws, the call is on record but no file has changed.
  last_look();
  if (replace_error != 0) Fail(replace_error);
  const std::u16string old_name(replaced);
  const std::u16string new_name(replacement);
  if (!files.contains(old_name) || !files.contains(new_name)) Fail(kFileNotFound);
  // The old bytes must be copied out before the next line overwrites them. With `a` holding "old"
  // and `b` "new", `a` ends as "new", the backup as "old", and `b` is gone.
  files[std::u16string(backup)] = files[old_name];
  files[old_name] = files[new_name];
  files.erase(new_name);
}

}  // namespace addkvqs::testing
