// keep_opening: opens a file for reading and closes it again, over and over,
// as a virus scanner or a search indexer does with every new file.
//
//   keep_opening PATH RUN_EVENT STOP_EVENT
//
// Opens only while the named event RUN_EVENT is set, and ends once
// STOP_EVENT is set. Other programs may read the file while it is open,
// but not delete or rename it.
#include <windows.h>

// After windows.h, which it builds on.
#include <shellapi.h>

int main() {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr || count != 4) return 64;
  const HANDLE run = OpenEventW(SYNCHRONIZE, FALSE, words[2]);
  const HANDLE stop = OpenEventW(SYNCHRONIZE, FALSE, words[3]);
  if (run == nullptr || stop == nullptr) return 64;
  const HANDLE either[] = {stop, run};
  // Both set answers the stop, the first in the list.
  while (WaitForMultipleObjects(2, either, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
    const HANDLE file = CreateFileW(words[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    Sleep(0);
    CloseHandle(file);
  }
  return 0;
}
