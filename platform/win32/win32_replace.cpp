// The replacement that keeps the backup: the system's own call, the history
// file moved back when the call failed after moving it aside, and a few more
// tries when another program held one of the files for a moment.
#include <iterator>

#include "common/error_messages.h"
#include "platform/win32/win32_calls.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/windows_api.h"

namespace addkvqs::win32 {
namespace {

// The waits before the second and later tries, 750 ms in all. Scanners and
// indexers hold a new file for a few milliseconds; a file still held after
// the last wait is someone else's and the failure is reported.
constexpr DWORD kRetryWaitsMilliseconds[] = {50, 100, 200, 400};

// The failures that another program's brief open of one of the files
// explains. A read-only history file or missing access rights (5) never
// pass by waiting.
bool IsTransient(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2;
}

// One call of the system's replacement; answers its error, NO_ERROR on
// success. With 1177 the history file has already become the backup and
// the replacement kept its own name, so the history path is empty: the
// backup goes back to it, without taking the place of a file that another
// program made there meanwhile.
DWORD ReplaceOnce(const std::wstring& replaced, const std::wstring& replacement,
                  const std::wstring& backup, std::u16string_view backup_path) {
  // Attributes and access rights that cannot be carried over to the new
  // file do not fail the replacement.
  if (Calls().replace_file(replaced.c_str(), replacement.c_str(), backup.c_str(),
                           REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    return NO_ERROR;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 &&
      !Calls().move_file_ex(backup.c_str(), replaced.c_str(), MOVEFILE_WRITE_THROUGH)) {
    throw HistoryLeftAsBackup(error, SystemErrorText(error), backup_path);
  }
  return error;
}

}  // namespace

void Win32Platform::ReplaceWithBackup(std::u16string_view replaced, std::u16string_view replacement,
                                      std::u16string_view backup,
                                      const std::function<void()>& before_retry) {
  const std::wstring replaced_name = ToWide(replaced);
  const std::wstring replacement_name = ToWide(replacement);
  const std::wstring backup_name = ToWide(backup);
  for (std::size_t waits = 0;; ++waits) {
    const DWORD error = ReplaceOnce(replaced_name, replacement_name, backup_name, backup);
    if (error == NO_ERROR) return;
    if (!IsTransient(error) || waits == std::size(kRetryWaitsMilliseconds)) ThrowError(error);
    Calls().sleep(kRetryWaitsMilliseconds[waits]);
    before_retry();
  }
}

}  // namespace addkvqs::win32
