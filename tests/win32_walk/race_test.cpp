// The sharing race, for real: another program keeps opening KVR.~ST for
// reading while the tool runs, as scanners and indexers do with every new
// file. Some replacements then fail with a sharing violation, some after the
// history file was moved aside (1177). Whatever the tool ends with, KVR.HST
// is never missing and holds the complete old or the complete new bytes, a
// failed run prints one error line, and a normal run afterwards recovers.
#include <gtest/gtest.h>

#include <windows.h>

#include <iostream>
#include <map>
#include <string>

#include "tests/fault/files.h"
#include "tests/win32_walk/walk_runs.h"

namespace addkvqs::win32_walk {
namespace {

// Enough runs to meet the window between the two moves many times.
constexpr int kRuns = 150;

std::wstring Wide(const std::string& text) {
  return std::wstring(text.begin(), text.end());
}

// The other program, started once, opening the file only while `run` is set.
class KeepOpening {
 public:
  explicit KeepOpening(const std::string& path) {
    const std::wstring tag = std::to_wstring(GetCurrentProcessId());
    const std::wstring run_name = L"addkvqs-race-run-" + tag;
    const std::wstring stop_name = L"addkvqs-race-stop-" + tag;
    const std::wstring busy_name = L"addkvqs-race-busy-" + tag;
    run_ = CreateEventW(nullptr, TRUE, FALSE, run_name.c_str());
    stop_ = CreateEventW(nullptr, TRUE, FALSE, stop_name.c_str());
    busy_ = CreateMutexW(nullptr, FALSE, busy_name.c_str());
    std::wstring line = L"\"" + Wide(ProgramFolder()) + L"\\keep_opening.exe\" \"" + Wide(path) +
                        L"\" " + run_name + L" " + stop_name + L" " + busy_name;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process_)) {
      ADD_FAILURE() << "keep_opening did not start";
    }
  }
  ~KeepOpening() {
    SetEvent(stop_);
    WaitForSingleObject(process_.hProcess, INFINITE);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
    CloseHandle(run_);
    CloseHandle(stop_);
    CloseHandle(busy_);
  }
  KeepOpening(const KeepOpening&) = delete;
  KeepOpening& operator=(const KeepOpening&) = delete;

  void Start() { SetEvent(run_); }
  // Returns once the other program has closed the file and will not open
  // it again until the next Start.
  void Pause() {
    ResetEvent(run_);
    WaitForSingleObject(busy_, INFINITE);
    ReleaseMutex(busy_);
  }

 private:
  HANDLE run_;
  HANDLE stop_;
  HANDLE busy_;  // held by the other program while it has the file open
  PROCESS_INFORMATION process_{};
};

// A file that the other program may hold for a moment is written again
// until it can be.
void WriteWhenFree(const std::string& path, const std::string& bytes) {
  for (int tries = 0;; ++tries) {
    try {
      fault::WriteBytes(path, bytes);
      return;
    } catch (const std::exception&) {
      if (tries == 1000) throw;
      Sleep(1);
    }
  }
}

void DeleteWhenFree(const std::string& path) {
  for (int tries = 0; tries < 1000; ++tries) {
    if (DeleteFileA(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return;
    Sleep(1);
  }
  ADD_FAILURE() << "cannot delete " << path;
}

// The one error line of a failed replacement: the two-line message of
// EOSError with the system's text on the second line.
bool IsOneReplacementErrorLine(const std::string& err) {
  const std::string start = "EOSError: System Error.  Code: ";
  const std::size_t first_end = err.find("\r\n");
  return err.starts_with(start) && first_end != std::string::npos &&
         err.find("\r\n", first_end + 2) == err.size() - 2;
}

unsigned CodeOf(const std::string& err) {
  return static_cast<unsigned>(
      std::stoul(err.substr(std::string("EOSError: System Error.  Code: ").size())));
}

TEST(Win32Race, KvrHstIsNeverMissingWhileAnotherProgramKeepsOpeningTheTemporaryFile) {
  const fault::ScratchRoot root;
  const std::string target = root.Path() + "\\target";
  const std::string capture = root.Path() + "\\capture";
  CreateDirectoryA(target.c_str(), nullptr);
  CreateDirectoryA(capture.c_str(), nullptr);
  const std::string old_history = "[host]\r\nzf=@" + target + "\\listed.kvq\r\n";
  const std::string new_history = old_history + "zf=@" + target + "\\added.kvq\r\n";
  const std::string summary = "2 files found; 1 files added to KVR.HST.\r\n";
  fault::WriteBytes(target + "\\listed.kvq", "kvq");
  fault::WriteBytes(target + "\\added.kvq", "kvq");

  KeepOpening other(target + "\\KVR.~ST");
  int completed = 0;
  int restored = 0;  // runs whose replacement failed with 1177 and were put back
  int violations = 0;
  std::map<unsigned, int> failed_codes;
  for (int i = 0; i < kRuns; ++i) {
    other.Pause();
    WriteWhenFree(target + "\\KVR.HST", old_history);
    DeleteWhenFree(target + "\\KVR.HST.BAK");
    DeleteWhenFree(target + "\\KVR.~ST");
    other.Start();
    const ChildRun run = RunWalkChild(capture, target, {});
    other.Pause();
    const fault::FileState history = fault::Inspect(target + "\\KVR.HST");
    const std::string& err = run.result.err;
    const bool ok_completed = err.empty() && history == fault::FileState::Regular(new_history) &&
                              run.result.out.ends_with(summary);
    const bool ok_failed = IsOneReplacementErrorLine(err) &&
                           history == fault::FileState::Regular(old_history) &&
                           !run.result.out.ends_with(summary);
    std::string violation;
    if (run.result.exit_status != 0 || !run.recorded || !(ok_completed || ok_failed)) {
      violation = "status " + std::to_string(run.result.exit_status) + ", KVR.HST " +
                  testing::PrintToString(history) + ", err \"" + fault::Escaped(err) + "\"";
    } else if (ok_failed) {
      const unsigned code = CodeOf(err);
      ++failed_codes[code];
      if (code == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) ++restored;
      // With nobody holding the files, a normal run does the work.
      const ChildRun again = RunWalkChild(capture, target, {});
      if (!again.result.err.empty() ||
          fault::Inspect(target + "\\KVR.HST") != fault::FileState::Regular(new_history)) {
        violation = "the normal run after it did not recover: err \"" +
                    fault::Escaped(again.result.err) + "\"";
      }
    } else {
      ++completed;
    }
    if (!violation.empty()) {
      ++violations;
      ADD_FAILURE() << "run " << i << ": " << violation;
    }
  }
  std::cout << "windows race: " << kRuns << " runs, " << completed << " completed; failed:";
  for (const auto& [code, count] : failed_codes) std::cout << " " << count << " x " << code;
  std::cout << "; " << restored << " hit 1177 and had KVR.HST moved back; " << violations
            << " violations\n";
}

}  // namespace
}  // namespace addkvqs::win32_walk

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
