#include "tests/fault/scratch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace addkvqs::fault {
namespace {

[[noreturn]] void Fail(std::string_view what, const std::string& path) {
  throw std::system_error(errno, std::generic_category(), std::string(what) + " " + path);
}

std::string TemporaryDirectory() {
  const char* from_environment = std::getenv("TMPDIR");
  return from_environment != nullptr && from_environment[0] == '/' ? from_environment : "/tmp";
}

std::string ReadRegular(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read", path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

ScratchRoot::ScratchRoot() {
  std::string name = TemporaryDirectory() + "/addkvqs-fault-XXXXXX";
  if (mkdtemp(name.data()) == nullptr) Fail("cannot make", name);
  path_ = name;
}

ScratchRoot::~ScratchRoot() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

FileState Inspect(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return FileState::Absent();
    Fail("cannot inspect", path);
  }
  if (S_ISREG(status.st_mode)) return FileState::Regular(ReadRegular(path));
  if (S_ISDIR(status.st_mode)) return FileState::Directory();
  if (S_ISFIFO(status.st_mode)) return FileState::Fifo();
  if (S_ISLNK(status.st_mode)) {
    std::string target(4096, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0) Fail("cannot read the link", path);
    target.resize(static_cast<std::size_t>(length));
    return FileState::Symlink(target);
  }
  return {FileState::Kind::kOther, {}};
}

void PrintTo(const FileState& state, std::ostream* out) {
  switch (state.kind) {
    case FileState::Kind::kAbsent:
      *out << "absent";
      return;
    case FileState::Kind::kRegular:
      *out << "file \"" << Escaped(state.content) << "\"";
      return;
    case FileState::Kind::kSymlink:
      *out << "link to \"" << Escaped(state.content) << "\"";
      return;
    case FileState::Kind::kDirectory:
      *out << "directory";
      return;
    case FileState::Kind::kFifo:
      *out << "fifo";
      return;
    case FileState::Kind::kOther:
      *out << "other";
      return;
  }
}

std::string Escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (byte < 0x20 || byte >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) Fail("cannot write", path);
}

void MakeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0) Fail("cannot make the directory", path);
}

void MakeSymlink(const std::string& target, const std::string& path) {
  if (symlink(target.c_str(), path.c_str()) != 0) Fail("cannot link", path);
}

void MakeHardLink(const std::string& existing, const std::string& path) {
  if (link(existing.c_str(), path.c_str()) != 0) Fail("cannot link", path);
}

void MakeFifo(const std::string& path) {
  if (mkfifo(path.c_str(), 0644) != 0) Fail("cannot make the fifo", path);
}

void Rename(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) Fail("cannot rename", from);
}

void RemoveTree(const std::string& path) {
  std::filesystem::remove_all(path);
}

std::vector<std::string> ListNames(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace addkvqs::fault
