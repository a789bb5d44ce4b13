// The scratch helpers of the walk's invariant, on Windows: what a path names
// and the names in a directory. Links and pipes do not occur here.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/fault/scratch.h"

namespace addkvqs::fault {
namespace {

std::string ReadRegular(const std::string& path) {
  // Binary mode keeps carriage returns and the byte 0x1A as stored; text mode on Windows would
  // turn CR LF into LF and could stop at 0x1A.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

FileState Inspect(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  // This test comes before the error check because a missing path may also leave an error code
  // set, and absence is a normal answer here, not a failure.
  if (status.type() == std::filesystem::file_type::not_found) return FileState::Absent();
  if (error) throw std::runtime_error("cannot inspect " + path + ": " + error.message());
  if (status.type() == std::filesystem::file_type::regular) {
    return FileState::Regular(ReadRegular(path));
  }
  if (status.type() == std::filesystem::file_type::directory) return FileState::Directory();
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
    case FileState::Kind::kDirectory:
      *out << "directory";
      return;
    default:
      *out << "other";
      return;
  }
}

// Gives printable ASCII for any input: byte 0xE9 becomes \xE9, its high half 14 picking 'E' and
// its low half 9 picking '9'.
std::string Escaped(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    // Where char is signed, bytes from 0x80 up are negative, and shifting one would index before
    // the start of kHex.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      // Doubling the backslash keeps a literal backslash followed by n distinct from an escaped
      // line feed.
      out += "\\\\";
    } else if (byte < 0x20 || byte >= 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<std::string> ListNames(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order, so sorting makes the result comparable between
  // runs.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace addkvqs::fault
