/*
 * Makes, reads, describes and removes the files the tests work on. Inspect turns a path into a
 * FileState, and PrintTo renders such a state through Escaped, so that a mismatch prints as
 * readable text. The functions share no state; a ScratchRoot holds just the path it made.
 */
#include "tests/fault/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace addkvqs::fault {
namespace {

std::string ReadRegular(const std::string& path) {
  // Binary mode keeps CR LF as two bytes on systems whose text mode would fold them.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

ScratchRoot::ScratchRoot() {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path();
  std::random_device random;
  for (;;) {
    char name[32];
    std::snprintf(name, sizeof name, "addkvqs-scratch-%08X", static_cast<unsigned>(random()));
    const fs::path path = base / name;
    // False when a directory of that name is there already: try another.
    if (fs::create_directory(path)) {
      // Replaces the default mode, so group and others lose whatever access the umask left them.
      fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
      path_ = path.string();
      return;
    }
  }
}

ScratchRoot::~ScratchRoot() {
  // With the error code overload a failed removal does not throw, which in a destructor would end
  // the process.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchRoot::operator/(std::string_view name) const {
  return path_ + static_cast<char>(std::filesystem::path::preferred_separator) + std::string(name);
}

FileState Inspect(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Looks at the link itself, so a dangling link counts as a symlink and not as absent.
  const fs::file_status status = fs::symlink_status(path, error);
  // A missing name, or a name under something that is not a directory.
  if (status.type() == fs::file_type::not_found) return FileState::Absent();
  // A missing name may set the error too, so the test for absence must come first.
  if (error) throw std::runtime_error("cannot inspect " + path + ": " + error.message());
  switch (status.type()) {
    case fs::file_type::regular:
      return FileState::Regular(ReadRegular(path));
    case fs::file_type::directory:
      return FileState::Directory();
    case fs::file_type::fifo:
      return FileState::Fifo();
    case fs::file_type::symlink:
      return FileState::Symlink(fs::read_symlink(path).string());
    default:
      return {FileState::Kind::kOther, {}};
  }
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
    // Where char is signed, 0xEF would be negative and print as more than two hex digits; as
    // unsigned it gives \xEF.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      // Doubled, so that a backslash in the data cannot pass for the start of an escape.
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
  // Flushing brings out late write errors, which the destructor would swallow; a failed open also
  // ends up here.
  if (!out.flush()) {
    throw std::system_error(errno, std::generic_category(), "cannot write " + path);
  }
}

void MakeDirectory(const std::string& path) {
  // False means the directory exists already; other failures throw from the call itself.
  if (!std::filesystem::create_directory(path)) {
    throw std::system_error(EEXIST, std::generic_category(), "cannot make the directory " + path);
  }
}

void RemoveTree(const std::string& path) {
  std::filesystem::remove_all(path);
}

std::vector<std::string> ListNames(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // The iterator gives names in no specified order, so unsorted lists could not be compared.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace addkvqs::fault
