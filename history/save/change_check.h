// Whether the history file still holds what the last load read: another
// program may have written to it since, and replacing it then would lose
// what that program wrote.
#pragma once

#include <string_view>

#include "history/text/loaded_lines.h"
#include "platform/file_system.h"
#include "platform/system_errors.h"

namespace addkvqs {

// What a look at the history file compares with what the load saw.
enum class ChangeLook {
  // Its size and its times: the last write and, where the system tells it,
  // the last change, which no program can set back. Cheap enough for the
  // last look, right before the replacement; nothing of the run has touched
  // the file's names by then, so the change time is still the one the load
  // saw.
  kSizeAndTimes,
  // Those, then every byte: for the look while the new file is written.
  kSizeTimesAndBytes,
};

// Raises EFileChangedError when the file at `path` no longer holds what
// `loaded` read, as far as `look` compares. A file that cannot be read
// again fails as a load would.
void EnsureUnchangedSinceLoad(FileSystem& files, SystemErrors& errors, const LoadedLines& loaded,
                              std::u16string_view path, ChangeLook look);

}  // namespace addkvqs
