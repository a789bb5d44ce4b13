// Whether the history file still holds what the last load read: another
// program may have written to it since, and replacing it then would lose
// what that program wrote.
#pragma once

#include <string_view>

#include "history/text/loaded_lines.h"
#include "platform/file_system.h"
#include "platform/system_errors.h"

namespace addkvqs {

// Raises EFileChangedError when the file at `path` no longer holds what
// `loaded` read: its size, last write time or bytes differ. A file that
// cannot be read again fails as a load would.
void EnsureUnchangedSinceLoad(FileSystem& files, SystemErrors& errors, const LoadedLines& loaded,
                              std::u16string_view path);
// The same from the size and the times alone (the last write and, where
// the system tells it, the last change): cheap enough for the moment right
// before the replacement, once the bytes were compared. Nothing of the run
// has touched the file's names by then, so the change time is still the
// one the load saw.
void EnsureStampUnchangedSinceLoad(FileSystem& files, SystemErrors& errors,
                                   const LoadedLines& loaded, std::u16string_view path);

}  // namespace addkvqs
