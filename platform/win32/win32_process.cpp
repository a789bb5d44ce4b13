// The process and its console: the command line, the current directory, the
// standard streams and the system's error texts.
#include <algorithm>
#include <vector>

#include "platform/system_platform.h"
#include "platform/win32/win32_calls.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/windows_api.h"

namespace addkvqs {

std::unique_ptr<Platform> MakeSystemPlatform(int /*argc*/, char** /*argv*/) {
  // The raw command line is taken from the system; main's split is not used.
  return std::make_unique<win32::Win32Platform>();
}

namespace win32 {
namespace {

constexpr DWORD kCurrentDirectoryRoom = MAX_PATH;

// The handle of a standard stream as the system holds it now.
HANDLE StandardHandle(StdStream stream) {
  return GetStdHandle(stream == StdStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool IsMissing(HANDLE handle) {
  return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

}  // namespace

Win32Platform::Win32Platform() : ansi_code_page_(GetACP()) {}

CommandLineArguments Win32Platform::Arguments() {
  const wchar_t* line = Calls().get_command_line();
  return {FromWide(line, std::wstring_view(line).size()), {}};
}

std::u16string Win32Platform::CurrentDirectory() {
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

void Win32Platform::ChangeDirectory(std::u16string_view path) {
  if (!Calls().set_current_directory(ToWide(path).c_str())) ThrowLastError();
}

StreamInfo Win32Platform::DescribeStream(StdStream stream) {
  const HANDLE handle = StandardHandle(stream);
  if (IsMissing(handle)) return {};
  switch (GetFileType(handle)) {
    case FILE_TYPE_CHAR:
      return {StreamKind::kCharacterDevice, GetConsoleOutputCP()};
    case FILE_TYPE_UNKNOWN:
      // Either the call failed or the kind cannot be told: not open for
      // output.
      return {};
    default:
      return {StreamKind::kOther, ansi_code_page_};
  }
}

void Win32Platform::WriteStream(StdStream stream, std::string_view bytes) {
  const HANDLE handle = StandardHandle(stream);
  while (!bytes.empty()) {
    const DWORD ask = bytes.size() > MAXDWORD ? MAXDWORD : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!Calls().write_file(handle, bytes.data(), ask, &written, nullptr)) ThrowLastError();
    // A write that reports success without taking anything would never end.
    if (written == 0) ThrowError(ERROR_WRITE_FAULT);
    bytes.remove_prefix(written);
  }
}

std::u16string Win32Platform::ErrorText(ErrorCode code) {
  return SystemErrorText(code);
}

FailureKind Win32Platform::Classify(ErrorCode code) const {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return FailureKind::kFileNotFound;
    case ERROR_ACCESS_DENIED:
      return FailureKind::kAccessDenied;
    default:
      return FailureKind::kOther;
  }
}

}  // namespace win32
}  // namespace addkvqs
