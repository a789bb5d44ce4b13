// keep_opening: opens a file for reading and closes it again, over and over,
// as a virus scanner or a search indexer does with every new file.
//
//   keep_opening PATH RUN_EVENT STOP_EVENT BUSY_MUTEX
//
// Opens only while the named event RUN_EVENT is set, holding the named
// mutex BUSY_MUTEX while the file is open, so that a test that resets
// RUN_EVENT and then takes the mutex knows the file is free. Ends once
// STOP_EVENT is set. Other programs may read the file while it is open,
// but not delete or rename it.
#include <windows.h>

// After windows.h, which it builds on.
#include <shellapi.h>

int main() {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr || count != 5) return 64;
  const HANDLE run = OpenEventW(SYNCHRONIZE, FALSE, words[2]);
  const HANDLE stop = OpenEventW(SYNCHRONIZE, FALSE, words[3]);
  const HANDLE busy = OpenMutexW(SYNCHRONIZE, FALSE, words[4]);
  if (run == nullptr || stop == nullptr || busy == nullptr) return 64;
  const HANDLE either[] = {stop, run};
  // Both set answers the stop, the first in the list.
  while (WaitForMultipleObjects(2, either, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
    WaitForSingleObject(busy, INFINITE);
    // The test may have paused while this waited for the mutex.
    if (WaitForSingleObject(run, 0) == WAIT_OBJECT_0) {
      const HANDLE file = CreateFileW(words[1], GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        Sleep(0);
        CloseHandle(file);
      }
    }
    ReleaseMutex(busy);
  }
  return 0;
}
