#include "history/text/history_file_access.h"

#include "common/error_messages.h"
#include "platform/succeeds.h"

namespace addkvqs {

std::unique_ptr<File> OpenForReading(FileSystem& files, SystemErrors& errors,
                                     std::u16string_view path) {
  try {
    return files.OpenExisting(path);
  } catch (const EOSError& error) {
    throw CannotOpenFile(FullPathForMessage(files, path), errors.ErrorText(error.Code()));
  }
}

void RaiseCannotRead(FileSystem& files, SystemErrors& errors, std::u16string_view path,
                     const EOSError& error) {
  throw CannotReadFile(FullPathForMessage(files, path), errors.ErrorText(error.Code()));
}

}  // namespace addkvqs
