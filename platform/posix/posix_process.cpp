// The process on POSIX systems: main's arguments, the kernel's word size
// and the search for an executable in the program's own directory, the
// current directory, then PATH.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "common/text.h"
#include "platform/posix/full_path.h"
#include "platform/posix/native_names.h"
#include "platform/posix/posix_errors.h"
#include "platform/posix/system_calls.h"
#include "platform/system_platform.h"

namespace addkvqs {
namespace {

using posix::Calls;
using posix::FromNative;
using posix::ToNative;

bool IsRegularFile(const std::string& path) {
  struct stat status;
  return Calls().stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

std::string Joined(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// The file of exactly that name, else the first (by byte order) whose name
// differs from it only in ASCII letter case.
std::string FindIn(const std::string& directory, const std::string& name) {
  const std::string exact = Joined(directory, name);
  if (IsRegularFile(exact)) return exact;
  DIR* listing = Calls().opendir(directory.c_str());
  if (listing == nullptr) return {};
  std::string best;
  while (const dirent* entry = Calls().readdir(listing)) {
    const std::string_view found = entry->d_name;
    if (!EqualIgnoringAsciiCase(found, name)) continue;
    if (!best.empty() && found >= best) continue;
    if (IsRegularFile(Joined(directory, found))) best = found;
  }
  closedir(listing);
  return best.empty() ? std::string() : Joined(directory, best);
}

std::string OwnDirectory() {
  std::string buffer(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return {};
  buffer.resize(static_cast<std::size_t>(length));
  return buffer.substr(0, buffer.rfind('/') + 1);
}

}  // namespace

SystemProcess::SystemProcess(int argc, char** argv, FileSystem& files) : files_(files) {
  for (int i = 0; i < argc; ++i) arguments_.push_back(FromNative(argv[i]));
}

CommandLineArguments SystemProcess::Arguments() {
  return {std::nullopt, arguments_};
}

bool SystemProcess::IsWow64() {
  // On POSIX the question is simply whether the kernel is a 64-bit one.
  struct utsname name;
  if (uname(&name) != 0) posix::ThrowLastErrno();
  const std::string_view machine = name.machine;
  return machine.find("64") != std::string_view::npos || machine == "s390x" || machine == "alpha";
}

std::u16string SystemProcess::SearchExecutable(std::u16string_view name) {
  const std::u16string current = files_.CurrentDirectory();
  std::vector<std::string> directories;
  if (std::string own = OwnDirectory(); !own.empty()) directories.push_back(own);
  directories.push_back(ToNative(current));
  if (const char* path = std::getenv("PATH")) {
    const std::string_view list = path;
    std::size_t begin = 0;
    while (begin <= list.size()) {
      std::size_t end = list.find(':', begin);
      if (end == std::string_view::npos) end = list.size();
      const std::string_view entry = list.substr(begin, end - begin);
      if (!entry.empty()) {
        // A relative entry is taken against the current directory.
        directories.push_back(entry.front() == '/'
                                  ? std::string(entry)
                                  : ToNative(*posix::ExpandPath(current, FromNative(entry))));
      }
      begin = end + 1;
    }
  }
  const std::string native_name = ToNative(name);
  for (const std::string& directory : directories) {
    if (std::string found = FindIn(directory, native_name); !found.empty()) {
      return FromNative(found);
    }
  }
  return {};
}

}  // namespace addkvqs
