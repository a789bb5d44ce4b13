// The Win32 calls of the layer whose failure changes what a run does. They
// are reached through this table so that tests can make a chosen call fail,
// or stop the process right there as a crash would; the tool itself never
// changes the table.
#pragma once

#include "platform/win32/windows_api.h"

namespace addkvqs::win32 {

// Each member has the type of the system's own entry point, calling
// convention included, so the real calls fill the table as they are.
struct Win32Calls {
  decltype(&::CreateFileW) create_file;
  // The removal of a temporary file left by an earlier run.
  decltype(&::DeleteFileW) delete_file;
  decltype(&::ReadFile) read_file;
  // Also the writes of the console streams, on the standard handles.
  decltype(&::WriteFile) write_file;
  decltype(&::FlushFileBuffers) flush_file_buffers;
  decltype(&::CloseHandle) close_handle;
  decltype(&::GetFileInformationByHandle) get_file_information_by_handle;
  decltype(&::SetFilePointer) set_file_pointer;
  decltype(&::FindFirstFileW) find_first_file;
  decltype(&::FindNextFileW) find_next_file;
  decltype(&::GetFileAttributesW) get_file_attributes;
  decltype(&::SetCurrentDirectoryW) set_current_directory;
  decltype(&::GetFullPathNameW) get_full_path_name;
  decltype(&::ReplaceFileW) replace_file;
  decltype(&::MoveFileExW) move_file_ex;
  decltype(&::MultiByteToWideChar) multi_byte_to_wide_char;
  decltype(&::WideCharToMultiByte) wide_char_to_multi_byte;
  // The raw command line, so that a test's child can hand the tool its own.
  decltype(&::GetCommandLineW) get_command_line;
};

// The table in force; the real calls unless a test replaced them.
Win32Calls& Calls();
// The real calls, for a test that wraps them.
const Win32Calls& RealCalls();

}  // namespace addkvqs::win32
