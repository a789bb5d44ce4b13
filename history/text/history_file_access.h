// How the history's reads and writes of files open them and name them in
// their messages.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "platform/file_system.h"
#include "platform/system_errors.h"

namespace addkvqs {

// The full path of `path` where it expands, else `path` as given.
std::u16string FullPathForMessage(FileSystem& files, std::u16string_view path);

// Opens an existing file to read it; raises EFOpenError.
std::unique_ptr<File> OpenForReading(FileSystem& files, SystemErrors& errors,
                                     std::u16string_view path);

// EReadError for a failed read of the file at `path`.
[[noreturn]] void RaiseCannotRead(FileSystem& files, SystemErrors& errors, std::u16string_view path,
                                  const EOSError& error);

}  // namespace addkvqs
