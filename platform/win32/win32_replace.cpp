// The replacement that keeps the backup: the system's own call, made only
// while the temporary name still holds the file written, and the history
// file moved back when the call failed after moving it aside.
#include "common/error_messages.h"
#include "platform/succeeds.h"
#include "platform/system_platform.h"
#include "platform/win32/win32_calls.h"
#include "platform/win32/windows_api.h"

namespace addkvqs {
namespace {

using win32::Calls;
using win32::ToWide;

// With a backup name, ReplaceFileW first moves the replaced file to the
// backup name and then the replacement to the replaced name. Of its own
// codes only 1177 comes after the first move: the replaced file is under
// the backup name and the replaced name is empty. After 1175 and 1176 (the
// latter always, since a backup name is given) both files keep their names,
// so nothing needs to be put back.
bool LeftHistoryAsBackup(DWORD error) {
  return error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2;
}

}  // namespace

void SystemFileSystem::ReplaceWithBackup(std::u16string_view replaced,
                                         std::u16string_view replacement,
                                         std::u16string_view backup, const LastLook& last_look) {
  const std::wstring replaced_name = ToWide(replaced);
  const std::wstring replacement_name = ToWide(replacement);
  const std::wstring backup_name = ToWide(backup);
  // The system makes the backup and puts the new file in place in one
  // call, so the last look comes right before it, and the look at the
  // temporary name right after: what takes the history's place must be the
  // file that was written, under no other name.
  last_look();
  if (!StillNamesWrittenFile(replacement)) {
    std::u16string shown(replacement);
    Succeeds([&] { shown = ExpandFullPath(*this, replacement).path; });
    throw ReplacementFileChanged(shown);
  }
  // Attributes and access rights that cannot be carried over to the new
  // file do not fail the replacement.
  if (Calls().replace_file(replaced_name.c_str(), replacement_name.c_str(), backup_name.c_str(),
                           REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    written_.reset();
    return;
  }
  const DWORD error = GetLastError();
  // The backup goes back to the history path, written through, and never in
  // place of a file that another program made there meanwhile. The error
  // reported is the replacement's either way; when the history could not be
  // moved back, its message also says where it is.
  if (LeftHistoryAsBackup(error) &&
      !Calls().move_file_ex(backup_name.c_str(), replaced_name.c_str(), MOVEFILE_WRITE_THROUGH)) {
    throw HistoryLeftAsBackup(error, win32::SystemErrorText(error), backup);
  }
  win32::ThrowError(error);
}

}  // namespace addkvqs
