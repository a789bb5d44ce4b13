// Hostile conditions made through the system-call table, in a forked child
// that runs the tool as main does: a directory or disk that refuses the
// save, a console that refuses its lines, a target directory that vanishes
// or is swapped while it is scanned, and another program writing the
// history file between the load and the replacement.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <thread>

#include "tests/fault/fault_calls.h"
#include "tests/fault/hostile_support.h"

namespace addkvqs::fault {
namespace {

const std::string kHistory = "\xEF\xBB\xBFzf=@{T}/listed.kvq\r\n";
const std::string kNewEntry = "zf=@{T}/new.kvq\r\n";
const std::string kOtherEntry = "zf=@{T}/written-by-another-program.kvq\r\n";
const std::string kChanged =
    "EFileChangedError: File \"{T}/KVR.HST\" was changed by another program while this run "
    "worked on it; it was left as that program wrote it\r\n";
// A name long enough that its console line outgrows the 128-byte buffer.
const std::string kHistoryGone =
    "EFOpenError: Cannot open file \"{T}/KVR.HST\". No such file or directory\r\n";
const std::string kLongName = std::string(120, 'n') + ".kvq";
const std::string kLongLine = "Adding:   " + kLongName + "\r\n";

struct SeamCase {
  std::string name;
  std::function<void(const HostileDir&)> setup;
  std::function<Plan(const HostileDir&)> plan;
  Outcome due;
  // What a later run on the real calls gives, where it should recover.
  std::optional<Outcome> after_normal_run;
};

void PrintTo(const SeamCase& c, std::ostream* out) {
  *out << c.name;
}

Plan Failing(CallKind kind, int k, int error, bool from_k_on = false) {
  Plan plan;
  plan.kind = kind;
  plan.k = k;
  plan.action = Action::kFail;
  plan.error = error;
  plan.from_k_on = from_k_on;
  return plan;
}

Plan Hooked(CallKind kind, int k, std::function<void()> hook) {
  Plan plan;
  plan.kind = kind;
  plan.k = k;
  plan.action = Action::kHook;
  plan.hook = std::move(hook);
  return plan;
}

// Sets the last write time of a file.
void SetModified(const std::string& path, const struct timespec& when) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, when};
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) std::abort();
}

struct timespec Modified(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) std::abort();
  return status.st_mtim;
}

// Another program's rewrite of the history that keeps its size and sets its
// write time back; only the change time tells.
void RewriteKeepingSizeAndTime(const std::string& history) {
  const struct timespec loaded = Modified(history);
  std::string bytes = Inspect(history).content;
  bytes.back() = '\t';
  WriteBytes(history, bytes);
  SetModified(history, loaded);
}

std::string Rewritten(const HostileDir& d) {
  std::string bytes = d.Fill(kHistory);
  bytes.back() = '\t';
  return bytes;
}

void StandardTarget(const HostileDir& d) {
  d.MakeTarget(kHistory, {"new.kvq"});
}

// The save of new.kvq is refused with this error line.
SeamCase SaveRefused(std::string name, Plan plan, std::string err, FileState temporary) {
  return {std::move(name),
          StandardTarget,
          [=](const HostileDir&) { return plan; },
          {"Adding:   new.kvq\r\n", std::move(err),
           [=](const HostileDir&) {
             return Files{{"t/KVR.HST", FileState::Regular(kHistory)},
                          {"t/KVR.~ST", temporary},
                          {"t/KVR.HST.BAK", FileState::Absent()}};
           }},
          Outcome{"Adding:   new.kvq\r\n1 files found; 1 files added to KVR.HST.\r\n", "",
                  [](const HostileDir&) { return Replaced(kHistory, kHistory + kNewEntry); }}};
}

// The first console write, in the middle of the run, fails with `error`:
// the buffer's 128 bytes are lost, the rest goes out at the end.
SeamCase ConsoleRefused(std::string name, int error, std::string err) {
  return {std::move(name),
          [](const HostileDir& d) { d.MakeTarget(kHistory, {kLongName}); },
          [=](const HostileDir&) { return Failing(CallKind::kWriteConsole, 1, error); },
          {kLongLine.substr(128), std::move(err),
           [](const HostileDir&) { return Untouched(kHistory); }},
          std::nullopt};
}

// Another program changes KVR.HST right before KVR.~ST is created.
SeamCase ChangedBeforeTheSave(std::string name,
                              std::function<void(const std::string& history)> change,
                              std::function<std::string(const HostileDir&)> changed) {
  return {std::move(name),
          StandardTarget,
          [=](const HostileDir& d) {
            return Hooked(CallKind::kCreateTemporary, 1,
                          [&d, change] { change(d.Target() + "/KVR.HST"); });
          },
          {"Adding:   new.kvq\r\n", kChanged,
           [=](const HostileDir& d) {
             return Files{{"t/KVR.HST", FileState::Regular(changed(d))},
                          {"t/KVR.~ST", FileState::Regular(kHistory + kNewEntry)},
                          {"t/KVR.HST.BAK", FileState::Absent()}};
           }},
          std::nullopt};
}

std::vector<SeamCase> Cases() {
  return {
      // A directory that refuses every new file, named or not, as it does
      // for root only on a read-only mount.
      SaveRefused("directory_denies_the_temporary_file",
                  Failing(CallKind::kCreateTemporary, 1, EACCES, true),
                  "EFCreateError: Cannot create file \"{T}/KVR.~ST\". Permission denied\r\n",
                  FileState::Absent()),
      SaveRefused("file_system_is_read_only", Failing(CallKind::kCreateTemporary, 1, EROFS, true),
                  "EFCreateError: Cannot create file \"{T}/KVR.~ST\". Read-only file system\r\n",
                  FileState::Absent()),
      // A full disk: every write from the first on fails, the one retry too.
      SaveRefused("disk_full_on_every_write", Failing(CallKind::kWriteFile, 1, ENOSPC, true),
                  "EWriteError: Stream write error\r\n", FileState::Regular("")),
      // Every flush fails, the unnamed file's and the ordinary one's.
      SaveRefused("disk_full_when_flushed", Failing(CallKind::kFsync, 1, ENOSPC, true),
                  "EWriteError: Stream write error\r\n", FileState::Regular(kHistory + kNewEntry)),

      // The console's failures by their meaning: only a refused access is
      // "File access denied".
      ConsoleRefused("console_write_input_output_error", EIO, "EInOutError: I/O error 5\r\n"),
      ConsoleRefused("console_write_no_space", ENOSPC, "EInOutError: I/O error 28\r\n"),
      ConsoleRefused("console_write_access_denied", EACCES, "EInOutError: File access denied\r\n"),
      ConsoleRefused("console_write_not_permitted", EPERM, "EInOutError: File access denied\r\n"),

      // The target directory goes away or is swapped while it is scanned.
      {"directory_vanishes_before_the_listing",
       StandardTarget,
       [](const HostileDir& d) {
         return Hooked(CallKind::kOpendir, 1, [&d] { Rename(d.Target(), d / "moved"); });
       },
       {"0 files found; 0 files added to KVR.HST.\r\n", "",
        [](const HostileDir&) {
          return Files{{"t", FileState::Absent()},
                       {"moved/KVR.HST", FileState::Regular(kHistory)},
                       {"moved/KVR.~ST", FileState::Absent()},
                       {"moved/KVR.HST.BAK", FileState::Absent()}};
        }},
       std::nullopt},
      {"directory_swapped_during_the_listing",
       StandardTarget,
       [](const HostileDir& d) {
         return Hooked(CallKind::kReaddir, 1, [&d] {
           Rename(d.Target(), d / "moved");
           MakeDirectory(d.Target());
           WriteBytes(d.Target() + "/other.kvq", "kvq");
         });
       },
       // The listing goes on in the directory that was opened; the check
       // before the replacement then finds no history file at the path.
       {"Adding:   new.kvq\r\n", kHistoryGone,
        [](const HostileDir&) {
          return Files{{"t/KVR.HST", FileState::Absent()},
                       {"t/KVR.HST.BAK", FileState::Absent()},
                       {"moved/KVR.HST", FileState::Regular(kHistory)},
                       {"moved/KVR.~ST", FileState::Absent()},
                       {"moved/KVR.HST.BAK", FileState::Absent()}};
        }},
       std::nullopt},
      {"linked_directory_vanishes_during_the_existence_test",
       [](const HostileDir& d) {
         MakeDirectory(d / "real");
         WriteBytes(d / "real/KVR.HST", d.Fill(kHistory));
         WriteBytes(d / "real/new.kvq", "kvq");
         MakeSymlink("real", d.Target());
       },
       [](const HostileDir& d) {
         return Hooked(CallKind::kOpenOther, 1, [&d] { Rename(d / "real", d / "moved"); });
       },
       {"", "EDirectoryNotFoundException: The specified path was not found\r\n",
        [](const HostileDir&) {
          return Files{{"t", FileState::Symlink("real")},
                       {"moved/KVR.HST", FileState::Regular(kHistory)},
                       {"moved/KVR.~ST", FileState::Absent()}};
        }},
       std::nullopt},

      // Another program writes the history file after the load.
      ChangedBeforeTheSave(
          "history_appended_to_after_the_load",
          [](const std::string& history) { AppendBytes(history, "written meanwhile\r\n"); },
          [](const HostileDir& d) { return d.Fill(kHistory) + "written meanwhile\r\n"; }),
      ChangedBeforeTheSave("history_rewritten_with_same_size_and_time", RewriteKeepingSizeAndTime,
                           Rewritten),
      ChangedBeforeTheSave(
          "history_touched_with_same_bytes",
          [](const std::string& history) {
            struct timespec later = Modified(history);
            later.tv_sec += 10;
            SetModified(history, later);
          },
          [](const HostileDir& d) { return d.Fill(kHistory); }),
      // The bytes are compared while the saved file goes to disk; a rewrite
      // after that, right before the file is named, is seen by its change
      // time. The pause puts it past the clock tick of the file's making.
      {"history_rewritten_with_same_size_and_time_after_the_comparison",
       StandardTarget,
       [](const HostileDir& d) {
         return Hooked(CallKind::kLinkat, 1, [&d] {
           std::this_thread::sleep_for(std::chrono::milliseconds(20));
           RewriteKeepingSizeAndTime(d.Target() + "/KVR.HST");
         });
       },
       {"Adding:   new.kvq\r\n", kChanged,
        [](const HostileDir& d) {
          return Files{{"t/KVR.HST", FileState::Regular(Rewritten(d))},
                       {"t/KVR.~ST", FileState::Regular(kHistory + kNewEntry)},
                       {"t/KVR.HST.BAK", FileState::Absent()}};
        }},
       std::nullopt},
      // The last look comes right before the older backup is touched: an
      // entry written then keeps the history file, the backup name stays as
      // it was, and a later run adds to it.
      {"history_appended_to_right_before_the_last_look",
       StandardTarget,
       [](const HostileDir& d) {
         return Hooked(CallKind::kOpenHistory, 3,
                       [&d] { AppendBytes(d.Target() + "/KVR.HST", d.Fill(kOtherEntry)); });
       },
       {"Adding:   new.kvq\r\n", kChanged,
        [](const HostileDir&) {
          return Files{{"t/KVR.HST", FileState::Regular(kHistory + kOtherEntry)},
                       {"t/KVR.~ST", FileState::Regular(kHistory + kNewEntry)},
                       {"t/KVR.HST.BAK", FileState::Absent()}};
        }},
       Outcome{"Adding:   new.kvq\r\n1 files found; 1 files added to KVR.HST.\r\n", "",
               [](const HostileDir&) {
                 return Replaced(kHistory + kOtherEntry, kHistory + kOtherEntry + kNewEntry);
               }}},
  };
}

class HostileSeam : public testing::TestWithParam<SeamCase> {};

ChildResult RunWith(const HostileDir& dir, const Plan& plan) {
  return RunInChild(dir.Streams(), [&] {
    Install(plan);
    return RunToolLikeMain({"addkvqs", dir.Target()});
  });
}

TEST_P(HostileSeam, GivesItsErrorAndLeavesTheFilesAsDue) {
  const SeamCase& c = GetParam();
  const HostileDir dir;
  c.setup(dir);
  const Plan plan = c.plan(dir);
  const ChildResult run = RunWith(dir, plan);
  EXPECT_GT(SharedRecord().acted, 0) << "the planned call never came";
  ExpectOutcome(dir, run, c.due);
  if (!c.after_normal_run) return;
  SCOPED_TRACE("a later run on the real calls");
  ExpectOutcome(dir, RunWith(dir, Plan{}), *c.after_normal_run);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileSeam, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<SeamCase>& info) {
                           return TestName(info.param.name);
                         });

}  // namespace
}  // namespace addkvqs::fault
