// The Windows fault walk and crash walk: a run that appends is repeated with
// every call of the Win32 layer's table failing in turn with the codes a
// real system gives for it, and with the process stopped right before and
// right after every call; after each the files must hold the old or the new
// history, and a later normal run must recover. The runs are children
// started with CreateProcessW, each on a freshly built fixture.
#include <gtest/gtest.h>

#include <windows.h>

#include <iostream>
#include <string>
#include <vector>

#include "tests/fault/fault_calls.h"
#include "tests/fault/files.h"
#include "tests/fault/walk_fixture.h"
#include "tests/fault/walk_invariant.h"
#include "tests/win32_walk/walk_runs.h"

namespace addkvqs::win32_walk {
namespace {

using fault::ChildResult;
using fault::DirState;
using fault::FileState;
using fault::WalkFixture;

// The invariant checks the POSIX walk's crash status.
static_assert(kCrashExitCode == fault::kCrashStatus);

struct Totals {
  int faults = 0;
  int crashes = 0;
  int window_crashes = 0;  // stopped while the history file was moved aside
  int violations = 0;
};
Totals totals;

struct FaultChoice {
  Action action;
  unsigned error = 0;
  bool from_k_on = false;
};

FaultChoice Fails(unsigned error, bool from_k_on = false) {
  return {Action::kFail, error, from_k_on};
}

// The failures each kind of call can really report.
std::vector<FaultChoice> FaultsFor(CallKind kind) {
  const FaultChoice half{Action::kShortTransfer};
  switch (kind) {
    case CallKind::kOpenHistory:
      return {Fails(ERROR_ACCESS_DENIED), Fails(ERROR_SHARING_VIOLATION)};
    case CallKind::kCreateTemporary:
      // 80: another program made the name between the removal and the create.
      return {Fails(ERROR_ACCESS_DENIED), Fails(ERROR_SHARING_VIOLATION), Fails(ERROR_DISK_FULL),
              Fails(ERROR_FILE_EXISTS)};
    case CallKind::kOpenTemporary:
      return {Fails(ERROR_ACCESS_DENIED), Fails(ERROR_SHARING_VIOLATION),
              Fails(ERROR_FILE_NOT_FOUND)};
    case CallKind::kOpenOther:
      return {Fails(ERROR_ACCESS_DENIED)};
    case CallKind::kDeleteFile:
      // 2: the leftover went meanwhile, or so it seems; the create then
      // meets the name and fails.
      return {Fails(ERROR_ACCESS_DENIED), Fails(ERROR_SHARING_VIOLATION),
              Fails(ERROR_FILE_NOT_FOUND)};
    case CallKind::kReadFile:
      return {Fails(ERROR_LOCK_VIOLATION), Fails(ERROR_IO_DEVICE), half};
    case CallKind::kWriteFile:
      return {Fails(ERROR_DISK_FULL), Fails(ERROR_LOCK_VIOLATION), half,
              Fails(ERROR_DISK_FULL, true)};
    case CallKind::kWriteConsole:
      return {Fails(ERROR_NO_DATA), Fails(ERROR_ACCESS_DENIED), half};
    case CallKind::kFlush:
      return {Fails(ERROR_DISK_FULL), Fails(ERROR_IO_DEVICE)};
    case CallKind::kClose:
      return {Fails(ERROR_IO_DEVICE)};
    case CallKind::kFileInformation:
      return {Fails(ERROR_ACCESS_DENIED), Fails(ERROR_IO_DEVICE)};
    case CallKind::kSetFilePointer:
      return {Fails(ERROR_INVALID_PARAMETER), Fails(ERROR_IO_DEVICE)};
    case CallKind::kFindFirst:
      return {Fails(ERROR_ACCESS_DENIED), Fails(ERROR_NOT_READY)};
    case CallKind::kFindNext:
      return {Fails(ERROR_IO_DEVICE)};
    case CallKind::kFileAttributes:
      return {Fails(ERROR_ACCESS_DENIED), Fails(ERROR_FILE_NOT_FOUND)};
    case CallKind::kSetDirectory:
      return {Fails(ERROR_ACCESS_DENIED), Fails(ERROR_FILE_NOT_FOUND)};
    case CallKind::kFullPath:
      return {Fails(ERROR_FILENAME_EXCED_RANGE), Fails(ERROR_INVALID_PARAMETER)};
    case CallKind::kReplaceFile:
      return {Fails(ERROR_ACCESS_DENIED),
              Fails(ERROR_SHARING_VIOLATION),
              Fails(ERROR_LOCK_VIOLATION),
              Fails(ERROR_UNABLE_TO_REMOVE_REPLACED),
              Fails(ERROR_UNABLE_TO_MOVE_REPLACEMENT),
              {Action::kMoveAside}};
    case CallKind::kMoveFile:
      return {Fails(ERROR_ACCESS_DENIED), Fails(ERROR_SHARING_VIOLATION)};
    case CallKind::kToWide:
    case CallKind::kToMultiByte:
      return {Fails(ERROR_NO_UNICODE_TRANSLATION), Fails(ERROR_INSUFFICIENT_BUFFER)};
  }
  return {};
}

// What a fault of the kind may lead to besides failing or doing the work:
// an enumeration ends quietly, and the last console bytes go unreported.
fault::Leeway LeewayFor(CallKind kind) {
  fault::Leeway leeway;
  leeway.partial_listing = kind == CallKind::kFindFirst || kind == CallKind::kFindNext;
  leeway.lost_console_tail = kind == CallKind::kWriteConsole;
  return leeway;
}

std::string Describe(const std::vector<Plan>& plans) {
  std::string text;
  for (const Plan& plan : plans) text += (text.empty() ? "" : " + ") + FormatPlan(plan);
  return text;
}

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find("\r\n"));
}

// The 1177 of a replacement that moved the history file aside, once.
Plan MovedAsideOnce() {
  return {CallKind::kReplaceFile, 1, Action::kMoveAside};
}

class Walk {
 public:
  Walk() : fixture_(root_.Path(), '\\') {}

  // The reference run, with the real behaviour of every call, only counted.
  void LearnNormalRun() {
    fixture_.Build();
    const ChildRun run = RunPlanned({});
    ASSERT_TRUE(run.recorded);
    counts_ = run.record;
    const DirState state = fault::Snapshot(fixture_.Target());
    reference_.old_history = fixture_.OldHistory();
    reference_.new_history = state.history.content;
    reference_.out = run.result.out;
    reference_.older_backup = WalkFixture::OlderBackup();
    reference_.kvq_files = fixture_.KvqFileCount();
    reference_.fixture_names = fixture_.Names();
    ASSERT_EQ(run.result.exit_status, 0);
    ASSERT_EQ(run.result.err, "");
    ASSERT_TRUE(run.result.out.ends_with("4 files found; 2 files added to KVR.HST.\r\n"))
        << run.result.out;
    ASSERT_TRUE(fault::SplitAppended(reference_)) << fault::Escaped(reference_.new_history);
    ASSERT_EQ(reference_.appended.size(), 2u);
    ASSERT_EQ(state.backup, FileState::Regular(reference_.old_history));
    ASSERT_EQ(state.temporary, FileState::Absent());
    std::cout << "calls of a normal run:";
    for (const CallKind kind : AllCallKinds()) {
      std::cout << " " << KindName(kind) << " " << counts_.Count(kind);
    }
    std::cout << "\n";
  }

  void FaultEveryCall() {
    for (const CallKind kind : AllCallKinds()) {
      for (int k = 1; k <= counts_.Count(kind); ++k) {
        for (const FaultChoice& choice : FaultsFor(kind)) {
          FaultRun({{kind, k, choice.action, choice.error, choice.from_k_on}}, LeewayFor(kind));
        }
      }
    }
  }

  // The move back after a 1177, which a normal run never makes, failing:
  // as the system refuses it, and because another program made a new
  // history file in the meantime, which must stay as that program wrote it.
  void FaultTheMoveBack() {
    for (const FaultChoice& choice : FaultsFor(CallKind::kMoveFile)) {
      LeftAsBackupRun({MovedAsideOnce(), {CallKind::kMoveFile, 1, choice.action, choice.error}},
                      FileState::Absent());
    }
    LeftAsBackupRun({{CallKind::kReplaceFile, 1, Action::kMoveAsideAndRemake}},
                    FileState::Regular(std::string(kMadeMeanwhile)));
  }

  void CrashAtEveryCall(const std::vector<Plan>& first, const CallRecord& counts) {
    for (const CallKind kind : AllCallKinds()) {
      for (int k = 1; k <= counts.Count(kind); ++k) {
        if (!first.empty() && first[0].kind == kind && first[0].k == k) continue;
        for (const Action action : {Action::kCrashBefore, Action::kCrashAfter}) {
          std::vector<Plan> plans = first;
          plans.push_back({kind, k, action});
          CrashRun(plans);
        }
      }
    }
  }

  const CallRecord& NormalCounts() const { return counts_; }

  // The calls of a run whose first replacement fails with 1177 after
  // moving the history file aside.
  CallRecord MovedAsideCounts() {
    fixture_.Build();
    const ChildRun run = RunPlanned({MovedAsideOnce()});
    EXPECT_TRUE(run.recorded);
    EXPECT_EQ(run.record.Count(CallKind::kMoveFile), 1);
    EXPECT_EQ(run.record.Count(CallKind::kReplaceFile), 1);
    return run.record;
  }

 private:
  ChildRun RunPlanned(const std::vector<Plan>& plans) {
    fixture_.Build();
    return RunWalkChild(fixture_.Capture(), fixture_.Target(), plans);
  }

  void FaultRun(const std::vector<Plan>& plans, fault::Leeway leeway) {
    const ChildRun run = RunPlanned(plans);
    const DirState state = fault::Snapshot(fixture_.Target());
    std::vector<std::string> violations;
    if (!run.recorded) violations.push_back("the run left no record");
    if (run.record.acted == 0) violations.push_back("the planned call never came");
    ++totals.faults;
    const bool unexpanded = plans[0].kind == CallKind::kFullPath;
    const std::vector<std::string> found =
        unexpanded ? CheckUnexpandedPath(run.result, state)
                   : fault::CheckEndedRun(reference_, run.result, state, leeway);
    violations.insert(violations.end(), found.begin(), found.end());
    const std::string scenario = Describe(plans);
    std::cout << "  " << scenario << " -> "
              << (run.result.err.empty() ? "completed" : fault::Escaped(FirstLine(run.result.err)))
              << "\n";
    Report(scenario, violations);
    if (!unexpanded) Recover(scenario, state);
  }

  // A path that cannot be expanded matches no file: an entry naming a kvq
  // file no longer keeps it out, and the file is added again. Such a run
  // completes with more lines than the reference, or fails; either way the
  // old bytes stay whole at the start of KVR.HST or in KVR.HST.BAK.
  std::vector<std::string> CheckUnexpandedPath(const ChildResult& run, const DirState& state) {
    std::vector<std::string> found;
    if (run.exit_status != 0) found.push_back("exit status " + std::to_string(run.exit_status));
    const std::string& old_history = reference_.old_history;
    if (state.history.kind != FileState::Kind::kRegular ||
        !state.history.content.starts_with(old_history)) {
      found.push_back("KVR.HST does not start with the old bytes: " +
                      testing::PrintToString(state.history));
    } else if (state.history.content != old_history) {
      if (!run.err.empty()) found.push_back("a failed run changed KVR.HST");
      if (state.backup != FileState::Regular(old_history)) {
        found.push_back("KVR.HST changed but KVR.HST.BAK does not hold the old bytes");
      }
      if (state.temporary != FileState::Absent()) found.push_back("a completed run left KVR.~ST");
    }
    return found;
  }

  void CrashRun(const std::vector<Plan>& plans) {
    const ChildRun run = RunPlanned(plans);
    const DirState state = fault::Snapshot(fixture_.Target());
    ++totals.crashes;
    const std::string scenario = Describe(plans);
    if (InMovedAsideWindow(plans)) {
      // Stopped before the move back: what a crash inside the replacement
      // between its two moves leaves, and all that any program can leave.
      ++totals.window_crashes;
      Report(scenario, CheckMovedAside(run.result, state, static_cast<int>(kCrashExitCode),
                                       FileState::Absent()));
      return;
    }
    Report(scenario, fault::CheckCrashedRun(reference_, run.result, state));
    Recover(scenario, state);
  }

  static bool InMovedAsideWindow(const std::vector<Plan>& plans) {
    const Plan& crash = plans.back();
    return plans.size() == 2 && crash.kind == CallKind::kMoveFile && crash.k == 1 &&
           crash.action == Action::kCrashBefore;
  }

  // The history file moved aside and not back: the old bytes under the
  // backup path, the new ones in the temporary file, and under the history
  // path nothing or what another program made there.
  std::vector<std::string> CheckMovedAside(const ChildResult& run, const DirState& state,
                                           int status, const FileState& history) {
    std::vector<std::string> found;
    if (run.exit_status != status) {
      found.push_back("exit status " + std::to_string(run.exit_status));
    }
    if (state.history != history) {
      found.push_back("KVR.HST is " + testing::PrintToString(state.history));
    }
    if (state.backup != FileState::Regular(reference_.old_history)) {
      found.push_back("KVR.HST.BAK does not hold the old bytes");
    }
    if (state.temporary != FileState::Regular(reference_.new_history)) {
      found.push_back("KVR.~ST does not hold the new bytes");
    }
    return found;
  }

  // A failed move back: the files as the replacement left them, and one
  // error line with the replacement's code that says where the history is.
  void LeftAsBackupRun(const std::vector<Plan>& plans, const FileState& history) {
    const ChildRun run = RunPlanned(plans);
    ++totals.faults;
    const std::string scenario = Describe(plans);
    Report(scenario, CheckHistoryLeftAsBackup(run, history));
    std::cout << "  " << scenario << " -> " << fault::Escaped(run.result.err) << "\n";
  }

  std::vector<std::string> CheckHistoryLeftAsBackup(const ChildRun& run, const FileState& history) {
    std::vector<std::string> found =
        CheckMovedAside(run.result, fault::Snapshot(fixture_.Target()), 0, history);
    const std::string expected_start = "EOSError: System Error.  Code: 1177.\r\n";
    const std::string expected_end =
        ". The previous history is in " + fixture_.Target() + "\\KVR.HST.BAK\r\n";
    const std::string& err = run.result.err;
    if (!err.starts_with(expected_start) || !err.ends_with(expected_end) ||
        err.find("\r\n", expected_start.size()) != err.size() - 2) {
      found.push_back("the error line does not name the backup: \"" + fault::Escaped(err) + "\"");
    }
    return found;
  }

  // A normal run on what the planned run left.
  void Recover(const std::string& scenario, const DirState& before) {
    const ChildRun run = RunWalkChild(fixture_.Capture(), fixture_.Target(), {});
    Report(
        scenario + ", then a normal run",
        fault::CheckRecovery(reference_, before, run.result, fault::Snapshot(fixture_.Target())));
  }

  static void Report(const std::string& scenario, const std::vector<std::string>& violations) {
    for (const std::string& violation : violations) {
      ++totals.violations;
      ADD_FAILURE() << scenario << ": " << violation;
    }
  }

  fault::ScratchRoot root_;
  WalkFixture fixture_;
  fault::Reference reference_;
  CallRecord counts_;
};

TEST(Win32FaultWalk, EveryCallOfEveryKindFailsInTurn) {
  Walk walk;
  ASSERT_NO_FATAL_FAILURE(walk.LearnNormalRun());
  walk.FaultEveryCall();
  walk.FaultTheMoveBack();
}

TEST(Win32CrashWalk, CrashRightBeforeAndAfterEveryCall) {
  Walk walk;
  ASSERT_NO_FATAL_FAILURE(walk.LearnNormalRun());
  walk.CrashAtEveryCall({}, walk.NormalCounts());
}

// The calls that only a replacement undone after a 1177 makes: the move
// back, then the error line instead of the summary.
TEST(Win32CrashWalk, CrashRightBeforeAndAfterEveryCallAfterA1177) {
  Walk walk;
  ASSERT_NO_FATAL_FAILURE(walk.LearnNormalRun());
  walk.CrashAtEveryCall({MovedAsideOnce()}, walk.MovedAsideCounts());
}

}  // namespace
}  // namespace addkvqs::win32_walk

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  const addkvqs::win32_walk::Totals& totals = addkvqs::win32_walk::totals;
  std::cout << "windows walk: " << totals.faults << " faults injected, " << totals.crashes
            << " crashes simulated (" << totals.window_crashes << " with the history moved aside), "
            << totals.violations << " invariant violations\n";
  return status;
}
