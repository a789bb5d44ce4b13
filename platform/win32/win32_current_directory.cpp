// The current directory, which the system keeps.
#include <algorithm>
#include <vector>

#include "platform/win32/win32_calls.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/windows_api.h"

namespace addkvqs::win32 {
namespace {

constexpr DWORD kCurrentDirectoryRoom = MAX_PATH;

}  // namespace

std::u16string Win32FileSystem::CurrentDirectory() {
  std::vector<wchar_t> room(kCurrentDirectoryRoom);
  for (;;) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(room.size()), room.data());
    if (length == 0) ThrowLastError();
    // A directory that does not fit is answered with the room it needs,
    // the terminator included.
    if (length < room.size()) return FromWide(room.data(), length);
    room.resize(std::max<std::size_t>(length, room.size() + 1));
  }
}

void Win32FileSystem::ChangeDirectory(std::u16string_view path) {
  if (!Calls().set_current_directory(ToWide(path).c_str())) ThrowLastError();
}

}  // namespace addkvqs::win32
