// A replacement for the POSIX layer's system-call table that counts every
// call by kind and can act on one chosen call: make it fail with an errno,
// move fewer bytes, stop the process right before or right after it as a
// crash would, or run a test's own step just before or just after it.
#pragma once

#include <array>
#include <functional>
#include <string_view>

namespace addkvqs::fault {

// The exit status of a process stopped by a simulated crash.
inline constexpr int kCrashStatus = 99;

enum class CallKind {
  kOpenHistory,      // open of KVR.HST, for the load or the check before the replacement
  kCreateTemporary,  // open with O_CREAT or O_TMPFILE: KVR.~ST
  kOpenOther,        // any other open: directories
  kRead,
  kWriteFile,
  kWriteConsole,  // a write on descriptor 1 or 2
  kFsync,
  kClose,
  kFstat,
  kFchown,
  kFchmod,
  kPoll,  // only where a standard stream takes no more bytes for now
  kLseek,
  kFcntl,
  kStat,
  kLstat,
  kLink,
  kLinkat,  // the name given to a file made without one
  kRename,
  kUnlink,
  kOpendir,
  kReaddir,
};
inline constexpr int kCallKindCount = 22;

inline constexpr std::array<CallKind, kCallKindCount> kAllCallKinds = {
    CallKind::kOpenHistory, CallKind::kCreateTemporary, CallKind::kOpenOther, CallKind::kRead,
    CallKind::kWriteFile,   CallKind::kWriteConsole,    CallKind::kFsync,     CallKind::kClose,
    CallKind::kFstat,       CallKind::kFchown,          CallKind::kFchmod,    CallKind::kPoll,
    CallKind::kLseek,       CallKind::kFcntl,           CallKind::kStat,      CallKind::kLstat,
    CallKind::kLink,        CallKind::kLinkat,          CallKind::kRename,    CallKind::kUnlink,
    CallKind::kOpendir,     CallKind::kReaddir};

std::string_view KindName(CallKind kind);

enum class Action {
  kCount,          // only count
  kFail,           // fail with `error`
  kShortTransfer,  // read or write: move half the bytes asked for
  kCrashBefore,    // _exit(kCrashStatus) instead of making the call
  kCrashAfter,     // make the call, then _exit(kCrashStatus)
  kHook,           // run `hook`, then make the call
  kHookAfter,      // make the call, then run `hook`
};

struct Plan {
  CallKind kind = CallKind::kOpenHistory;
  int k = 0;  // the 1-based number of the call acted on; 0 names none
  Action action = Action::kCount;
  int error = 0;
  // With kFail: the k-th call and every later one of the kind fail, as on a
  // full disk.
  bool from_k_on = false;
  // Every link fails with EPERM, as on a file system without hard links,
  // and a file cannot be made without a name there.
  bool no_hard_links = false;
  std::function<void()> hook;
};

// What a process saw of its calls. Lives in memory shared with the children
// forked after the first use, so that a child's record outlives it.
struct CallRecord {
  std::array<int, kCallKindCount> counts{};
  int acted = 0;  // the calls the plan acted on
  // Whether the run removed the name KVR.HST.BAK at some point: until it
  // does, the backup must be as the run found it.
  bool backup_removed = false;
  int Count(CallKind kind) const { return counts[static_cast<int>(kind)]; }
};

CallRecord& SharedRecord();

// Zeroes the shared record and puts the counting table for `plan` in force.
// Meant for a forked child: the table stays until the process ends.
void Install(Plan plan);

}  // namespace addkvqs::fault
