// The fault walk and the crash walk: a run that appends is repeated with
// every call of every kind failing in turn, and with the process stopped
// right before and right after every call; after each the files must hold
// the old or the new history, the backup name what the run found there
// until the run removed it, and a later normal run must recover.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tests/fault/child_run.h"
#include "tests/fault/fault_calls.h"
#include "tests/fault/files.h"
#include "tests/fault/walk_fixture.h"
#include "tests/fault/walk_invariant.h"

namespace addkvqs::fault {
namespace {

struct Totals {
  int faults = 0;
  int crashes = 0;
  int violations = 0;
};
// Kept apart for file systems with and without hard links.
Totals totals_by_mode[2];

struct FaultChoice {
  Action action;
  int error = 0;
  bool from_k_on = false;
};

// The failures each kind of call can really report.
std::vector<FaultChoice> FaultsFor(CallKind kind) {
  const auto fail = [](std::initializer_list<int> errors) {
    std::vector<FaultChoice> choices;
    for (const int error : errors) choices.push_back({Action::kFail, error});
    return choices;
  };
  std::vector<FaultChoice> choices;
  switch (kind) {
    case CallKind::kOpenHistory:
      return fail({EACCES, EPERM, EIO});
    case CallKind::kCreateTemporary:
      return fail({EACCES, EPERM, ENOSPC, EIO});
    case CallKind::kOpenOther:
    case CallKind::kOpendir:
      return fail({EACCES, EIO});
    case CallKind::kRead:
      choices = fail({EIO});
      choices.push_back({Action::kShortTransfer});
      return choices;
    case CallKind::kWriteFile:
      choices = fail({EIO, ENOSPC});
      choices.push_back({Action::kShortTransfer});
      choices.push_back({Action::kFail, ENOSPC, true});
      return choices;
    case CallKind::kWriteConsole:
      choices = fail({EIO, ENOSPC, EPERM});
      choices.push_back({Action::kShortTransfer});
      return choices;
    case CallKind::kFsync:
    case CallKind::kClose:
      return fail({EIO, ENOSPC});
    case CallKind::kFstat:
      return fail({EIO, EOVERFLOW});
    case CallKind::kFchown:
    case CallKind::kFchmod:
      // Not the owner, or a file system that keeps no owners or modes.
      return fail({EPERM, EIO});
    case CallKind::kPoll:
      return fail({EINVAL, ENOMEM});
    case CallKind::kLseek:
      return fail({EOVERFLOW, EINVAL});
    case CallKind::kFcntl:
      // EBADF is also what a standard stream that is not open gives.
      return fail({EBADF, EINVAL});
    case CallKind::kStat:
    case CallKind::kLstat:
      return fail({EACCES, ENOENT, EIO});
    case CallKind::kLink:
      // EPERM and EXDEV take the way for file systems without hard links.
      return fail({EPERM, EXDEV, EACCES, EIO});
    case CallKind::kLinkat:
      // ENOENT is what a system without /proc gives.
      return fail({ENOENT, EPERM, ENOSPC, EIO});
    case CallKind::kRename:
      return fail({EACCES, EPERM, EIO, ENOSPC});
    case CallKind::kUnlink:
      return fail({EACCES, EPERM, EIO});
    case CallKind::kReaddir:
      return fail({EIO});
  }
  return choices;
}

// What a fault of the kind may lead to besides failing or doing the work:
// an enumeration ends quietly, and the last console bytes go unreported.
Leeway LeewayFor(CallKind kind) {
  Leeway leeway;
  leeway.partial_listing = kind == CallKind::kReaddir || kind == CallKind::kOpendir;
  leeway.lost_console_tail = kind == CallKind::kWriteConsole;
  return leeway;
}

std::string Describe(const Plan& plan) {
  std::string text = std::string(KindName(plan.kind)) + " #" + std::to_string(plan.k) + " ";
  switch (plan.action) {
    case Action::kFail:
      text += std::string("fails ") + strerrorname_np(plan.error);
      if (plan.from_k_on) text += " from here on";
      break;
    case Action::kShortTransfer:
      text += "moves half the bytes";
      break;
    case Action::kCrashBefore:
      text += "crash before";
      break;
    case Action::kCrashAfter:
      text += "crash after";
      break;
    case Action::kCount:
    case Action::kHook:
    case Action::kHookAfter:
      break;
  }
  return text;
}

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find("\r\n"));
}

class Walk {
 public:
  explicit Walk(bool no_hard_links)
      : fixture_(root_.Path(), '/'),
        no_hard_links_(no_hard_links),
        totals_(totals_by_mode[no_hard_links]) {}

  // The reference run, with the real behaviour of every call, only counted.
  void LearnNormalRun() {
    fixture_.Build();
    const ChildResult run = RunPlanned({});
    counts_ = SharedRecord();
    const DirState state = Snapshot(fixture_.Target());
    reference_.old_history = fixture_.OldHistory();
    reference_.new_history = state.history.content;
    reference_.out = run.out;
    reference_.older_backup = WalkFixture::OlderBackup();
    reference_.kvq_files = fixture_.KvqFileCount();
    reference_.fixture_names = fixture_.Names();
    ASSERT_EQ(run.exit_status, 0);
    ASSERT_EQ(run.err, "");
    ASSERT_TRUE(run.out.ends_with("4 files found; 2 files added to KVR.HST.\r\n")) << run.out;
    ASSERT_TRUE(SplitAppended(reference_)) << Escaped(reference_.new_history);
    ASSERT_EQ(reference_.appended.size(), 2u);
    ASSERT_EQ(state.backup, FileState::Regular(reference_.old_history));
    ASSERT_EQ(state.temporary, FileState::Absent());
    std::cout << "calls of a normal run:";
    for (const CallKind kind : kAllCallKinds) {
      std::cout << " " << KindName(kind) << " " << counts_.Count(kind);
      if (MakesNoCallOf(kind)) {
        ASSERT_EQ(counts_.Count(kind), 0) << "a normal run makes a " << KindName(kind) << " call";
      } else {
        ASSERT_GT(counts_.Count(kind), 0) << "a normal run makes no " << KindName(kind) << " call";
      }
    }
    std::cout << "\n";
  }

  void FaultEveryCall() {
    for (const CallKind kind : kAllCallKinds) {
      for (int k = 1; k <= counts_.Count(kind); ++k) {
        for (const FaultChoice& choice : FaultsFor(kind)) {
          Plan plan;
          plan.kind = kind;
          plan.k = k;
          plan.action = choice.action;
          plan.error = choice.error;
          plan.from_k_on = choice.from_k_on;
          const ChildResult run = RunPlanned(plan);
          const DirState state = Snapshot(fixture_.Target());
          std::vector<std::string> violations;
          if (SharedRecord().acted == 0) violations.push_back("the planned call never came");
          ++totals_.faults;
          const std::vector<std::string> found =
              CheckEndedRun(reference_, run, state, LeewayFor(kind));
          violations.insert(violations.end(), found.begin(), found.end());
          const std::vector<std::string> backup =
              CheckBackupAsFound(reference_, state, SharedRecord().backup_removed, true);
          violations.insert(violations.end(), backup.begin(), backup.end());
          const std::string scenario = Describe(plan);
          std::cout << "  " << scenario << " -> "
                    << (run.err.empty() ? "completed" : Escaped(FirstLine(run.err))) << "\n";
          Report(scenario, violations);
          Recover(scenario, state);
        }
      }
    }
  }

  void CrashAtEveryCall() {
    for (const CallKind kind : kAllCallKinds) {
      for (int k = 1; k <= counts_.Count(kind); ++k) {
        for (const Action action : {Action::kCrashBefore, Action::kCrashAfter}) {
          Plan plan;
          plan.kind = kind;
          plan.k = k;
          plan.action = action;
          const ChildResult run = RunPlanned(plan);
          const DirState state = Snapshot(fixture_.Target());
          ++totals_.crashes;
          Report(Describe(plan), CheckCrashedRun(reference_, run, state));
          Report(Describe(plan),
                 CheckBackupAsFound(reference_, state, SharedRecord().backup_removed, false));
          Recover(Describe(plan), state);
        }
      }
    }
  }

 private:
  // Where there are no hard links, the temporary file is made the ordinary
  // way and never named through a link. Both walks meet every other kind
  // but two: the wait for a full standard stream (the children's streams
  // are files), and the look through a link, asked only where the target
  // directory is one or along the search for the host.
  bool MakesNoCallOf(CallKind kind) const {
    return kind == CallKind::kPoll || kind == CallKind::kStat ||
           (no_hard_links_ && kind == CallKind::kLinkat);
  }

  // One run on a freshly built fixture with `plan` in force.
  ChildResult RunPlanned(Plan plan) {
    fixture_.Build();
    plan.no_hard_links = no_hard_links_;
    return RunInChild(fixture_.Streams(), [&] {
      Install(plan);
      return RunToolLikeMain({"addkvqs", fixture_.Target()});
    });
  }

  // A normal run on what the planned run left.
  void Recover(const std::string& scenario, const DirState& before) {
    Plan plan;
    plan.no_hard_links = no_hard_links_;
    const ChildResult run = RunInChild(fixture_.Streams(), [&] {
      Install(plan);
      return RunToolLikeMain({"addkvqs", fixture_.Target()});
    });
    Report(scenario + ", then a normal run",
           CheckRecovery(reference_, before, run, Snapshot(fixture_.Target())));
  }

  void Report(const std::string& scenario, const std::vector<std::string>& violations) {
    for (const std::string& violation : violations) {
      ++totals_.violations;
      ADD_FAILURE() << scenario << ": " << violation;
    }
  }

  ScratchRoot root_;
  WalkFixture fixture_;
  bool no_hard_links_;
  Reference reference_;
  CallRecord counts_;
  Totals& totals_;
};

TEST(FaultWalk, EveryCallOfEveryKindFailsInTurn) {
  Walk walk(false);
  ASSERT_NO_FATAL_FAILURE(walk.LearnNormalRun());
  walk.FaultEveryCall();
}

TEST(FaultWalk, CrashRightBeforeAndAfterEveryCall) {
  Walk walk(false);
  ASSERT_NO_FATAL_FAILURE(walk.LearnNormalRun());
  walk.CrashAtEveryCall();
}

// The same walks where the file system has no hard links, so the
// backup is a copy.
TEST(FaultWalkWithoutHardLinks, EveryCallOfEveryKindFailsInTurn) {
  Walk walk(true);
  ASSERT_NO_FATAL_FAILURE(walk.LearnNormalRun());
  walk.FaultEveryCall();
}

TEST(FaultWalkWithoutHardLinks, CrashRightBeforeAndAfterEveryCall) {
  Walk walk(true);
  ASSERT_NO_FATAL_FAILURE(walk.LearnNormalRun());
  walk.CrashAtEveryCall();
}

}  // namespace
}  // namespace addkvqs::fault

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  for (const bool no_hard_links : {false, true}) {
    const addkvqs::fault::Totals& totals = addkvqs::fault::totals_by_mode[no_hard_links];
    if (totals.faults + totals.crashes == 0) continue;
    std::cout << "fault walk: " << totals.faults << " faults injected, " << totals.crashes
              << " crashes simulated, " << totals.violations << " invariant violations"
              << (no_hard_links ? " (file system without hard links)" : " (with hard links)")
              << "\n";
  }
  return status;
}
