// How the history's reads of files open them and report what fails, naming
// the file as FullPathForMessage (platform/file_system.h) does.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "platform/file_system.h"
#include "platform/system_errors.h"

namespace addkvqs {

// Opens an existing file to read it; raises EFOpenError.
std::unique_ptr<File> OpenForReading(FileSystem& files, SystemErrors& errors,
                                     std::u16string_view path);

// EReadError for a failed read of the file at `path`.
[[noreturn]] void RaiseCannotRead(FileSystem& files, SystemErrors& errors, std::u16string_view path,
                                  const EOSError& error);

}  // namespace addkvqs
