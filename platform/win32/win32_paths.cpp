// Paths and directories: the current directory, which the system keeps,
// full-path expansion against it, the existence test of a directory and its
// enumeration.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_platform.h"
#include "platform/win32/win32_calls.h"
#include "platform/win32/windows_api.h"

namespace addkvqs {
namespace {

using win32::AsWide;
using win32::Calls;
using win32::ThrowLastError;
using win32::ToWide;
constexpr DWORD kFullPathRoom = MAX_PATH;

// The errors of the attribute query for which a path counts as absent; with
// any other, access denied for one, it counts as present.
constexpr DWORD kAbsentErrors[] = {
    ERROR_FILE_NOT_FOUND,  // 2
    ERROR_PATH_NOT_FOUND,  // 3
    ERROR_INVALID_NAME,    // 123
    ERROR_BAD_PATHNAME,    // 161
    ERROR_BAD_NETPATH,     // 53
    ERROR_BAD_NET_NAME,    // 67
    ERROR_NOT_READY,       // 21
};

bool MeansAbsent(DWORD error) {
  return std::ranges::find(kAbsentErrors, error) != std::end(kAbsentErrors);
}

class Win32Listing : public DirectoryListing {
 public:
  // Holds the first entry, which the call that started the enumeration
  // already delivered.
  Win32Listing(HANDLE search, const WIN32_FIND_DATAW& first) : search_(search), found_(first) {}
  ~Win32Listing() override { FindClose(search_); }
  Win32Listing(const Win32Listing&) = delete;
  Win32Listing& operator=(const Win32Listing&) = delete;

  bool Next(DirectoryEntry& entry) override {
    if (!first_pending_ && !Calls().find_next_file(search_, &found_)) return false;
    first_pending_ = false;
    const wchar_t* name = found_.cFileName;
    // Copied unit by unit into the room the entry's name had, which the scan
    // hands back, so that no heap block is made per name.
    const std::size_t length = std::wstring_view(name).size();
    entry.name.resize(length);
    std::copy(name, name + length, entry.name.begin());
    entry.is_directory = (found_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
  }

 private:
  HANDLE search_;
  WIN32_FIND_DATAW found_;
  bool first_pending_ = true;
};

}  // namespace

SystemFileSystem::SystemFileSystem() = default;

const PathStyle& SystemFileSystem::Style() const {
  return kWindowsPathStyle;
}

// The system keeps the current directory, and the expansion resolves
// against it.
std::u16string SystemFileSystem::CurrentDirectory() {
  std::vector<wchar_t> room(MAX_PATH);
  for (;;) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(room.size()), room.data());
    if (length == 0) ThrowLastError();
    // A directory that does not fit is answered with the room it needs,
    // the terminator included.
    if (length < room.size()) return win32::FromWide(room.data(), length);
    room.resize(std::max<std::size_t>(length, room.size() + 1));
  }
}

void SystemFileSystem::ChangeDirectory(std::u16string_view path) {
  if (!Calls().set_current_directory(ToWide(path).c_str())) ThrowLastError();
}

void SystemFileSystem::ExpandFullPathInto(std::u16string_view path, FullPath& full) {
  // The call takes the path ended by a NUL: a short one, as nearly every
  // history entry is, goes on the stack, so that expanding an entry makes
  // no heap block.
  wchar_t short_name[kFullPathRoom];
  std::wstring long_name;
  const wchar_t* name = short_name;
  if (path.size() < kFullPathRoom) {
    std::copy(path.begin(), path.end(), short_name);
    short_name[path.size()] = L'\0';
  } else {
    long_name = ToWide(path);
    name = long_name.c_str();
  }
  // The expansion is written straight into the room of the answer.
  std::u16string& room = full.path;
  room.resize(kFullPathRoom);
  SetLastError(0);
  DWORD length = Calls().get_full_path_name(name, kFullPathRoom, AsWide(room.data()), nullptr);
  // A path that does not fit is answered with the room it needs, the
  // terminator included, and is asked for again with that room.
  while (length > room.size()) {
    room.resize(length);
    length = Calls().get_full_path_name(name, length, AsWide(room.data()), nullptr);
  }
  full.left_error = GetLastError();
  if (length == 0) win32::ThrowError(full.left_error);
  room.resize(length);
}

bool SystemFileSystem::DirectoryExists(std::u16string_view path) {
  const std::wstring name = ToWide(path);
  const DWORD attributes = Calls().get_file_attributes(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return !MeansAbsent(GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
  // A link counts where its target can be opened for reading; a directory
  // opens only with backup semantics.
  const win32::ScopedHandle target(Calls().create_file(
      name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return target.IsValid();
}

std::unique_ptr<DirectoryListing> SystemFileSystem::FindFiles(std::u16string_view pattern) {
  WIN32_FIND_DATAW first;
  const HANDLE search = Calls().find_first_file(ToWide(pattern).c_str(), &first);
  if (search == INVALID_HANDLE_VALUE) ThrowLastError();
  return std::make_unique<Win32Listing>(search, first);
}

}  // namespace addkvqs
