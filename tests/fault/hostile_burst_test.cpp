// Runs of the tool on one folder at the same time, as a user who starts the
// tool again and again may make them: six of the built tool started at the
// same instant, whose saves meet the others' files at every step of the
// replacement, and two made to meet right inside the replacement. However
// their steps interleave, the files end as one complete run leaves them, or
// as none does: never a backup lost or made a second name of the history
// file.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/fault/child_run.h"
#include "tests/fault/fault_calls.h"
#include "tests/fault/hostile_support.h"

namespace addkvqs::fault {
namespace {

constexpr int kRuns = 6;
constexpr int kTrials = 30;
constexpr int kHistoryLines = 20000;
constexpr int kNewFiles = 2000;

const std::string kSummary = "2000 files found; 2000 files added to KVR.HST.\r\n";
const std::string kNothingAdded = "2000 files found; 0 files added to KVR.HST.\r\n";
// What a run that refuses or fails because of another run reports, and a
// short name for the tally.
const std::vector<std::pair<std::string, std::string>> kErrorsOfARace = {
    {"history changed",
     "EFileChangedError: File \"{T}/KVR.HST\" was changed by another program while this run "
     "worked on it; it was left as that program wrote it\r\n"},
    {"KVR.~ST replaced",
     "EFileChangedError: File \"{T}/KVR.~ST\" was moved or replaced by another program before "
     "it took the place of the history file; the history file was left as it was\r\n"},
    // KVR.~ST or the backup's name removed or taken by another run in the
    // instant between two of this run's steps.
    {"code 2", "EOSError: System Error.  Code: 2.\r\nNo such file or directory\r\n"},
    {"code 17", "EOSError: System Error.  Code: 17.\r\nFile exists\r\n"},
    // Another run made its KVR.~ST between this run's removal of the one
    // there and its create of a new one.
    {"KVR.~ST made meanwhile",
     "EFCreateError: Cannot create file \"{T}/KVR.~ST\". File exists\r\n"},
};

std::string OldHistory() {
  std::string history = "\xEF\xBB\xBF";
  char line[64];
  for (int i = 0; i < kHistoryLines; ++i) {
    std::snprintf(line, sizeof line, "zf=@/elsewhere/listed%05d.kvq\r\n", i);
    history += line;
  }
  return history;
}

std::vector<std::string> NewFileNames() {
  std::vector<std::string> names;
  char name[32];
  for (int i = 0; i < kNewFiles; ++i) {
    std::snprintf(name, sizeof name, "new%04d.kvq", i);
    names.emplace_back(name);
  }
  return names;
}

struct State {
  FileState history;
  FileState backup;
  FileState temporary;
  nlink_t history_links = 0;
};

State Look(const HostileDir& d) {
  State state;
  state.history = Inspect(d.Target() + "/KVR.HST");
  state.backup = Inspect(d.Target() + "/KVR.HST.BAK");
  state.temporary = Inspect(d.Target() + "/KVR.~ST");
  struct stat status;
  if (lstat((d.Target() + "/KVR.HST").c_str(), &status) == 0) state.history_links = status.st_nlink;
  return state;
}

std::string Named(const FileState& state, const std::string& old_history,
                  const std::string& new_history) {
  if (state == FileState::Regular(old_history)) return "old";
  if (state == FileState::Regular(new_history)) return "new";
  if (state == FileState::Absent()) return "absent";
  std::ostringstream shown;
  PrintTo(state, &shown);
  return shown.str().substr(0, 200);
}

// The folder as before the first run: the history, no backup, nothing left.
void Reset(const HostileDir& d, const std::string& old_history) {
  WriteBytes(d.Target() + "/KVR.HST", old_history);
  std::remove((d.Target() + "/KVR.HST.BAK").c_str());
  std::remove((d.Target() + "/KVR.~ST").c_str());
}

TEST(HostileBurst, SixRunsAtOnceLeaveTheFilesAsOneCompleteRunOrNone) {
  const HostileDir d;
  const std::string old_history = OldHistory();
  d.MakeTarget(old_history, NewFileNames());

  // What one run alone makes of the folder, and what a run that starts
  // only once another is done reports.
  const ChildResult alone = RunBinary(d.Streams(), {d.Target()});
  ASSERT_EQ(alone.err, "");
  ASSERT_TRUE(alone.out.ends_with(kSummary)) << alone.out.substr(alone.out.size() - 200);
  const std::string new_history = Inspect(d.Target() + "/KVR.HST").content;
  ASSERT_TRUE(new_history.starts_with(old_history));
  const ChildResult late = RunBinary(d.Streams(), {d.Target()});
  ASSERT_EQ(late.err, "");
  ASSERT_TRUE(late.out.ends_with(kNothingAdded)) << late.out.substr(late.out.size() - 200);
  ASSERT_EQ(Inspect(d.Target() + "/KVR.HST").content, new_history);

  std::vector<ChildStreams> streams;
  for (int i = 0; i < kRuns; ++i) {
    const std::string capture = d / ("capture" + std::to_string(i));
    MakeDirectory(capture);
    streams.push_back({capture, {}});
  }
  std::map<std::string, int> outcomes;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    Reset(d, old_history);
    const std::vector<ChildResult> runs = RunBinariesAtOnce(streams, {d.Target()});
    bool completed = false;
    for (const ChildResult& run : runs) {
      EXPECT_EQ(run.signal, 0);
      EXPECT_EQ(run.exit_status, 0);
      // A run the scheduler held back until another was done finds every
      // file listed.
      if (run.err.empty() && run.out == late.out) {
        ++outcomes["nothing to add"];
        continue;
      }
      if (run.err.empty()) {
        EXPECT_EQ(run.out, alone.out);
        completed = true;
        ++outcomes["completed"];
        continue;
      }
      std::string outcome = "other";
      for (const auto& [name, err] : kErrorsOfARace) {
        if (run.err == d.Fill(err)) outcome = name;
      }
      EXPECT_NE(outcome, "other") << Escaped(run.err);
      EXPECT_EQ(run.out.find("files added"), std::string::npos) << "a failed run printed a summary";
      ++outcomes[outcome];
    }

    const State state = Look(d);
    const bool as_none =
        state.history == FileState::Regular(old_history) && state.backup == FileState::Absent();
    const bool as_one = state.history == FileState::Regular(new_history) &&
                        state.backup == FileState::Regular(old_history);
    EXPECT_TRUE(as_one || as_none)
        << "KVR.HST " << Named(state.history, old_history, new_history) << ", KVR.HST.BAK "
        << Named(state.backup, old_history, new_history);
    if (completed) {
      EXPECT_TRUE(as_one) << "a run completed, but the files are not as it left them";
    }
    EXPECT_EQ(state.history_links, 1u) << "KVR.HST has another name";
    EXPECT_TRUE(state.temporary == FileState::Absent() ||
                state.temporary == FileState::Regular(new_history))
        << "KVR.~ST holds bytes of no run";
  }
  std::cout << "outcomes of " << kRuns * kTrials << " runs:";
  for (const auto& [outcome, count] : outcomes) std::cout << " " << outcome << " " << count;
  std::cout << "\n";
}

// Whether a byte came on `descriptor` within `milliseconds`.
bool ByteCame(int descriptor, int milliseconds) {
  pollfd wanted{descriptor, POLLIN, 0};
  char byte;
  return poll(&wanted, 1, milliseconds) == 1 && read(descriptor, &byte, 1) == 1;
}

void SendByte(int descriptor) {
  const char byte = 1;
  if (write(descriptor, &byte, 1) != 1) std::abort();
}

// The first run stops right after it looked at the name of the file it
// wrote, the last step before the backup, and lets a second run start;
// that one loads the same history and writes its own KVR.~ST over the
// first one's. Were the second let through its own last look while the
// first is in its replacement, it would make its backup of whatever
// history the first leaves and take away the first one's. It waits
// instead: the first renames (the second's file, of the same bytes) and
// completes, and the second then sees a history changed since its load.
TEST(HostileBurst, ARunReachingTheReplacementDuringAnothersWaitsItsTurn) {
  const std::string history = "\xEF\xBB\xBFzf=@{T}/listed.kvq\r\n";
  const std::string new_history = history + "zf=@{T}/new.kvq\r\n";
  const HostileDir d;
  d.MakeTarget(history, {"new.kvq"});
  WriteBytes(d.Target() + "/KVR.HST.BAK", "older backup\r\n");
  const ChildStreams second_streams{d / "capture2", {}};
  MakeDirectory(second_streams.capture_dir);
  int go[2];
  int passed[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(passed), 0);

  const pid_t second = StartInChild(second_streams, [&] {
    if (!ByteCame(go[0], 10000)) return 124;
    Plan plan;
    plan.kind = CallKind::kLstat;
    plan.k = 3;
    plan.action = Action::kHookAfter;
    plan.hook = [&] { SendByte(passed[1]); };
    Install(plan);
    return RunToolLikeMain({"addkvqs", d.Target()});
  });
  Plan plan;
  plan.kind = CallKind::kLstat;
  plan.k = 3;
  plan.action = Action::kHookAfter;
  plan.hook = [&] {
    SendByte(go[1]);
    // Long enough for the second run to get this far, were it let through.
    (void)ByteCame(passed[0], 500);
  };
  const ChildResult first = RunInChild(d.Streams(), [&] {
    Install(plan);
    return RunToolLikeMain({"addkvqs", d.Target()});
  });
  const ChildResult later = WaitForChild(second, second_streams);
  for (const int descriptor : {go[0], go[1], passed[0], passed[1]}) close(descriptor);

  ExpectOutcome(d, first,
                {"Adding:   new.kvq\r\n1 files found; 1 files added to KVR.HST.\r\n", "",
                 [&](const HostileDir&) { return Replaced(history, new_history); }});
  EXPECT_EQ(later.exit_status, 0);
  EXPECT_EQ(Escaped(later.out), "Adding:   new.kvq\\r\\n");
  EXPECT_EQ(Escaped(later.err),
            Escaped(d.Fill("EFileChangedError: File \"{T}/KVR.HST\" was changed by another "
                           "program while this run worked on it; it was left as that program "
                           "wrote it\r\n")));
  struct stat status;
  ASSERT_EQ(lstat((d.Target() + "/KVR.HST").c_str(), &status), 0);
  EXPECT_EQ(status.st_nlink, 1u) << "KVR.HST has another name";
}

}  // namespace
}  // namespace addkvqs::fault
