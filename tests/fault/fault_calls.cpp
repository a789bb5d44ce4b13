/*
 * Puts a counting table in place of the system-call table: its entries count a call under its
 * kind, ask the plan whether to act, and otherwise pass the call on to RealCalls(). Install sets
 * record, plan and table; after that Acts decides for each call, Intercept carries out failures,
 * crashes and hooks, and Transfer adds short reads and writes. The plan is private to the process,
 * while the record lies in memory shared with forked children, so a parent can read what a child
 * counted even after the child was stopped.
 */
#include "tests/fault/fault_calls.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/posix/system_calls.h"

namespace addkvqs::fault {
namespace {

using posix::RealCalls;

Plan plan_in_force;

// Indexed by the enumerator's value, so the order here must follow CallKind.
const std::string_view kKindNames[kCallKindCount] = {"open-history", "create-temporary",
                                                     "open-other",   "read",
                                                     "write-file",   "write-console",
                                                     "fsync",        "close",
                                                     "fstat",        "fchown",
                                                     "fchmod",       "poll",
                                                     "lseek",        "fcntl",
                                                     "stat",         "lstat",
                                                     "link",         "linkat",
                                                     "rename",       "unlink",
                                                     "opendir",      "readdir"};

// Counts the call and answers whether the plan acts on it.
bool Acts(CallKind kind) {
  CallRecord& record = SharedRecord();
  // Counted before the plan is looked at, so a call gets its number whether or not it is acted on.
  const int number = ++record.counts[static_cast<int>(kind)];
  if (plan_in_force.action == Action::kCount || kind != plan_in_force.kind) return false;
  // With k = 3 the third call of the kind is acted on, and with from_k_on the fourth and later
  // ones too. Numbers start at 1, so k = 0 without from_k_on matches none.
  const bool acts =
      number == plan_in_force.k || (plan_in_force.from_k_on && number > plan_in_force.k);
  if (acts) ++record.acted;
  return acts;
}

// Carries out the plan on a call: `real` makes it, `failed` is what a
// failed call answers.
template <typename Result, typename Real>
Result Intercept(CallKind kind, Result failed, Real real) {
  if (!Acts(kind)) return real();
  switch (plan_in_force.action) {
    case Action::kFail:
      errno = plan_in_force.error;
      return failed;
    case Action::kCrashBefore:
      _exit(kCrashStatus);
    case Action::kCrashAfter:
      // The call's effect stays, but its result is lost with the process.
      real();
      _exit(kCrashStatus);
    case Action::kHook:
      if (plan_in_force.hook) plan_in_force.hook();
      return real();
    case Action::kHookAfter: {
      const Result result = real();
      // The hook's own calls must not change what the call reported.
      const int error = errno;
      if (plan_in_force.hook) plan_in_force.hook();
      errno = error;
      return result;
    }
    // A short transfer planned for a call other than read or write ends here: the call goes
    // through unchanged, although Acts has counted it in `acted`.
    case Action::kCount:
    case Action::kShortTransfer:
      break;
  }
  return real();
}

// An open that makes a file without a name in the directory it names.
bool MakesUnnamedFile(int flags) {
  // O_TMPFILE contains the bits of O_DIRECTORY, so testing for any common bit would also take a
  // plain directory open for one.
  return (flags & O_TMPFILE) == O_TMPFILE;
}

CallKind KindOfOpen(const char* path, int flags) {
  // The flags come before the name: an open with O_CREAT counts as kCreateTemporary even when the
  // path ends in KVR.HST.
  if ((flags & O_CREAT) != 0 || MakesUnnamedFile(flags)) {
    return CallKind::kCreateTemporary;
  }
  const char* slash = std::strrchr(path, '/');
  const char* name = slash == nullptr ? path : slash + 1;
  return std::strcmp(name, "KVR.HST") == 0 ? CallKind::kOpenHistory : CallKind::kOpenOther;
}

bool NamesBackup(const char* path) {
  return std::string_view(path).ends_with("/KVR.HST.BAK");
}

// Read and write may also move fewer bytes than asked for; `call` makes
// the real call for a size.
template <typename Call>
ssize_t Transfer(CallKind kind, size_t count, Call call) {
  if (plan_in_force.action == Action::kShortTransfer) {
    // Acts stands first in the condition so that a one-byte call is counted too. Sizes 4096 and 5
    // become 2048 and 2; size 1 stays, as half of it would be 0, which a reader takes for the end
    // of the file.
    return call(Acts(kind) && count > 1 ? count / 2 : count);
  }
  return Intercept<ssize_t>(kind, -1, [&] { return call(count); });
}

// The entries are matched to the members of SystemCalls by position, and neighbours such as fsync
// and close or stat and lstat have the same signature, so the compiler would not notice a swap.
// They go to RealCalls(), since Calls() would lead back here once the table is installed.
const posix::SystemCalls kCountingCalls{
    [](const char* path, int flags, mode_t mode) {
      return Intercept<int>(KindOfOpen(path, flags), -1, [&] {
        // The check sits inside the real call, so the open is counted and a planned fault comes
        // before this refusal.
        if (plan_in_force.no_hard_links && MakesUnnamedFile(flags)) {
          errno = EOPNOTSUPP;
          return -1;
        }
        return RealCalls().open(path, flags, mode);
      });
    },
    [](int descriptor, void* into, size_t count) {
      return Transfer(CallKind::kRead, count,
                      [&](size_t size) { return RealCalls().read(descriptor, into, size); });
    },
    [](int descriptor, const void* from, size_t count) {
      // Told apart by descriptor number, so output redirected to a file still counts as
      // kWriteConsole.
      const CallKind kind =
          descriptor == 1 || descriptor == 2 ? CallKind::kWriteConsole : CallKind::kWriteFile;
      return Transfer(kind, count,
                      [&](size_t size) { return RealCalls().write(descriptor, from, size); });
    },
    [](int descriptor) {
      return Intercept<int>(CallKind::kFsync, -1, [&] { return RealCalls().fsync(descriptor); });
    },
    [](int descriptor) {
      return Intercept<int>(CallKind::kClose, -1, [&] { return RealCalls().close(descriptor); });
    },
    [](int descriptor, struct stat* status) {
      return Intercept<int>(CallKind::kFstat, -1,
                            [&] { return RealCalls().fstat(descriptor, status); });
    },
    [](int descriptor, uid_t owner, gid_t group) {
      return Intercept<int>(CallKind::kFchown, -1,
                            [&] { return RealCalls().fchown(descriptor, owner, group); });
    },
    [](int descriptor, mode_t mode) {
      return Intercept<int>(CallKind::kFchmod, -1,
                            [&] { return RealCalls().fchmod(descriptor, mode); });
    },
    [](struct pollfd* descriptors, nfds_t count, int timeout) {
      return Intercept<int>(CallKind::kPoll, -1,
                            [&] { return RealCalls().poll(descriptors, count, timeout); });
    },
    [](int descriptor, off_t offset, int whence) {
      return Intercept<off_t>(CallKind::kLseek, -1,
                              [&] { return RealCalls().lseek(descriptor, offset, whence); });
    },
    [](int descriptor, int command, int argument) {
      return Intercept<int>(CallKind::kFcntl, -1,
                            [&] { return RealCalls().fcntl(descriptor, command, argument); });
    },
    [](const char* path, struct stat* status) {
      return Intercept<int>(CallKind::kStat, -1, [&] { return RealCalls().stat(path, status); });
    },
    [](const char* path, struct stat* status) {
      return Intercept<int>(CallKind::kLstat, -1, [&] { return RealCalls().lstat(path, status); });
    },
    [](const char* existing, const char* added) {
      return Intercept<int>(CallKind::kLink, -1, [&] {
        if (plan_in_force.no_hard_links) {
          errno = EPERM;
          return -1;
        }
        return RealCalls().link(existing, added);
      });
    },
    [](int existing_directory, const char* existing, int added_directory, const char* added,
       int flags) {
      return Intercept<int>(CallKind::kLinkat, -1, [&] {
        if (plan_in_force.no_hard_links) {
          errno = EPERM;
          return -1;
        }
        return RealCalls().linkat(existing_directory, existing, added_directory, added, flags);
      });
    },
    [](const char* from, const char* to) {
      return Intercept<int>(CallKind::kRename, -1, [&] { return RealCalls().rename(from, to); });
    },
    [](const char* path) {
      return Intercept<int>(CallKind::kUnlink, -1, [&] {
        const int result = RealCalls().unlink(path);
        // Recorded as part of the real call, so a crash planned right after the unlink still
        // leaves the mark. A failed unlink does not set it.
        if (result == 0 && NamesBackup(path)) SharedRecord().backup_removed = true;
        return result;
      });
    },
    [](const char* path) {
      return Intercept<DIR*>(CallKind::kOpendir, nullptr,
                             [&] { return RealCalls().opendir(path); });
    },
    [](DIR* directory) {
      return Intercept<dirent*>(CallKind::kReaddir, nullptr,
                                [&] { return RealCalls().readdir(directory); });
    },
    [](int descriptor, void* into, size_t size) {
      // Shares its kind with readdir, so one numbering runs over both calls.
      return Intercept<ssize_t>(CallKind::kReaddir, -1,
                                [&] { return RealCalls().getdents64(descriptor, into, size); });
    },
};

// Mapped before main, so that every child is forked after it exists.
CallRecord* const shared_record = [] {
  // A shared anonymous mapping stays common to parent and child after a fork, where ordinary
  // memory would be copied and the child's counts lost.
  void* memory =
      mmap(nullptr, sizeof(CallRecord), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) std::abort();
  return new (memory) CallRecord();
}();

}  // namespace

std::string_view KindName(CallKind kind) {
  return kKindNames[static_cast<int>(kind)];
}

CallRecord& SharedRecord() {
  return *shared_record;
}

void Install(Plan plan) {
  // The record is shared, so this also wipes what an earlier child left; a caller that still needs
  // those counts has to copy them first.
  SharedRecord() = CallRecord{};
  plan_in_force = std::move(plan);
  // Put in force last, so the first counted call meets the new plan and a zeroed record.
  posix::Calls() = kCountingCalls;
}

}  // namespace addkvqs::fault
