// The standard streams on Windows: the process's standard handles.
#include "platform/system_platform.h"
#include "platform/win32/win32_calls.h"
#include "platform/win32/windows_api.h"

namespace addkvqs {
namespace {

// The handle of a standard stream as the system holds it now.
HANDLE StandardHandle(StdStream stream) {
  return GetStdHandle(stream == StdStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

}  // namespace

// The handles are asked as each stream opens; files and pipes take the ANSI
// code page as read once at start, the one the history file is read in too.
SystemStdStreams::SystemStdStreams(std::uint32_t ansi_code_page)
    : ansi_code_page_(ansi_code_page) {}

// A console takes its output code page, files and pipes the ANSI code page.
StreamInfo SystemStdStreams::DescribeStream(StdStream stream) {
  const HANDLE handle = StandardHandle(stream);
  // No standard handle, or one the system could not give: not open for
  // output.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return {};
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

void SystemStdStreams::WriteStream(StdStream stream, std::string_view bytes) {
  const HANDLE handle = StandardHandle(stream);
  while (!bytes.empty()) {
    const DWORD ask = bytes.size() > MAXDWORD ? MAXDWORD : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!win32::Calls().write_file(handle, bytes.data(), ask, &written, nullptr))
      win32::ThrowLastError();
    // A write that reports success without taking anything would never end.
    if (written == 0) win32::ThrowError(ERROR_WRITE_FAULT);
    bytes.remove_prefix(written);
  }
}

// Standard output is written on the run's own thread.
bool SystemStdStreams::CanWriteStreamsFromAnotherThread() {
  return false;
}

}  // namespace addkvqs
