#include "history/text/history_file_access.h"

#include "common/error_messages.h"

namespace addkvqs {

std::u16string FullPathForMessage(Platform& platform, std::u16string_view path) {
  std::u16string full;
  if (Succeeds([&] { full = platform.ExpandFullPath(path).path; })) return full;
  return std::u16string(path);
}

std::unique_ptr<File> OpenForReading(Platform& platform, std::u16string_view path) {
  try {
    return platform.OpenExisting(path);
  } catch (const EOSError& error) {
    throw CannotOpenFile(FullPathForMessage(platform, path), platform.ErrorText(error.Code()));
  }
}

void RaiseCannotRead(Platform& platform, std::u16string_view path, const EOSError& error) {
  throw CannotReadFile(FullPathForMessage(platform, path), platform.ErrorText(error.Code()));
}

}  // namespace addkvqs
