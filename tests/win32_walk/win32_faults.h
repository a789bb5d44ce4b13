// A replacement for the Win32 layer's call table that counts every call by
// kind and can act on chosen calls: make one fail with a system error code,
// move half the bytes, fail a replacement after moving the history file
// aside as the system does with 1177, stop the process right before or
// right after it as a crash would, or act as another program would on the
// temporary file right before it.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace addkvqs::win32_walk {

// The exit code of a process stopped by a simulated crash; the same as the
// POSIX walk's, which its invariant checks.
inline constexpr unsigned kCrashExitCode = 99;

enum class CallKind {
  kOpenHistory,      // CreateFileW of KVR.HST: the load and each change check
  kCreateTemporary,  // CreateFileW with CREATE_NEW: KVR.~ST
  kOpenTemporary,    // CreateFileW of KVR.~ST that opens it: the look before the replacement
  kOpenOther,        // any other CreateFileW
  kDeleteFile,
  kReadFile,
  kWriteFile,
  kWriteConsole,  // WriteFile on a standard handle
  kFlush,
  kClose,
  kFileInformation,
  kSetFilePointer,
  kFindFirst,
  kFindNext,
  kFileAttributes,
  kSetDirectory,
  kFullPath,
  kReplaceFile,
  kMoveFile,
  kToWide,
  kToMultiByte,
};
inline constexpr int kCallKindCount = 21;

std::string_view KindName(CallKind kind);
std::optional<CallKind> KindNamed(std::string_view name);
std::vector<CallKind> AllCallKinds();

enum class Action {
  kFail,                // fail with `error`
  kShortTransfer,       // read or write: move half the bytes asked for
  kMoveAside,           // replacement: move the history file to the backup, then fail with 1177
  kMoveAsideAndRemake,  // as kMoveAside, and another program makes a new history file
  kCrashBefore,         // stop the process instead of making the call
  kCrashAfter,          // make the call, then stop the process
  // Another program at the temporary file, right before a CreateFileW or
  // ReplaceFileW that names it; then the call is made.
  kLinkOutside,      // a second name of the file outside put in its place
  kPlantFile,        // another file put in its place
  kMoveAway,         // renamed to "moved" in its folder
  kMoveAwayAndBack,  // renamed to "moved" and back
  kSecondName,       // given a second name outside its folder
};

// The names the other program uses, beside the target folder or in it.
inline constexpr std::wstring_view kOutsideName = L"outside.txt";
inline constexpr std::wstring_view kSecondNameName = L"second-name.txt";
inline constexpr std::wstring_view kMovedName = L"moved";
inline constexpr std::string_view kPlantedBytes = "planted by another program\r\n";

// What the other program of kMoveAsideAndRemake writes to the history path.
inline constexpr std::string_view kMadeMeanwhile = "made by another program\r\n";

struct Plan {
  CallKind kind = CallKind::kOpenHistory;
  int k = 1;  // the 1-based number of the call of the kind acted on
  Action action = Action::kFail;
  unsigned error = 0;
  // The k-th call and every later one of the kind, as on a full disk.
  bool from_k_on = false;
};

// Plans travel on the child's command line as one word each:
// KIND:K:ACTION[:ERROR][:on], e.g. replace_file:1:aside or write_file:2:fail:112:on.
std::string FormatPlan(const Plan& plan);
std::optional<Plan> ParsePlan(std::string_view word);

// What a child saw of its calls.
struct CallRecord {
  std::array<int, kCallKindCount> counts{};
  int acted = 0;                           // the calls a plan acted on
  std::map<unsigned, int> replace_errors;  // the codes the replacement ended with, real or planned
  int Count(CallKind kind) const { return counts[static_cast<int>(kind)]; }
};
std::string FormatRecord(const CallRecord& record);
CallRecord ParseRecord(std::string_view text);

// Puts the counting table in force with these plans; the record is kept in
// the process until RecordSoFar is asked.
void Install(std::vector<Plan> plans);
const CallRecord& RecordSoFar();

}  // namespace addkvqs::win32_walk
