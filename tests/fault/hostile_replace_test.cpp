// Another program acting on the replacement's files right after one of its
// steps, in a forked child that runs the tool as main does. As on a shared
// machine, the history file belongs to another user where the test may give
// it one (as root), and a file outside the directory to a third. Whatever
// the other program does, that file keeps its bytes, mode and owner, the
// history path holds the old or the new bytes as a regular file, and the
// run reports exactly what happened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/fault/fault_calls.h"
#include "tests/fault/hostile_support.h"

namespace addkvqs::fault {
namespace {

const std::string kHistory = "\xEF\xBB\xBFzf=@{T}/listed.kvq\r\n";
const std::string kNewHistory = kHistory + "zf=@{T}/new.kvq\r\n";
const std::string kVictimBytes = "victim bytes\r\n";
const std::string kAdded = "Adding:   new.kvq\r\n";
const std::string kSummary = "1 files found; 1 files added to KVR.HST.\r\n";
const std::string kReplacementChanged =
    "EFileChangedError: File \"{T}/KVR.~ST\" was moved or replaced by another program before it "
    "took the place of the history file; the history file was left as it was\r\n";
const std::string kTemporaryGone =
    "EOSError: System Error.  Code: 2.\r\nNo such file or directory\r\n";
const std::string kBackupTaken = "EOSError: System Error.  Code: 17.\r\nFile exists\r\n";
const std::string kHistoryChanged =
    "EFileChangedError: File \"{T}/KVR.HST\" was changed by another program while this run worked "
    "on it; it was left as that program wrote it\r\n";
const std::string kOtherLine = "zf=@{T}/written by another program.kvq\r\n";
const std::string kOlderBackup = "older backup\r\n";
const std::string kTemporaryIsALink =
    "EFCreateError: Cannot create file \"{T}/KVR.~ST\". Too many levels of symbolic links\r\n";

// The owners a root run gives the files.
constexpr uid_t kHistoryOwner = 4321;
constexpr gid_t kHistoryGroup = 4322;
constexpr uid_t kVictimOwner = 1111;
constexpr gid_t kVictimGroup = 1112;

bool RunsAsRoot() {
  return geteuid() == 0;
}

struct Access {
  mode_t mode;
  uid_t owner;
  gid_t group;
  bool operator==(const Access&) const = default;
};

void PrintTo(const Access& access, std::ostream* out) {
  *out << std::oct << access.mode << std::dec << " " << access.owner << ":" << access.group;
}

Access AccessOf(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return {0, 0, 0};
  return {status.st_mode & 07777, status.st_uid, status.st_gid};
}

// Gives a file its mode and, as root, its owner.
void SetAccess(const std::string& path, const Access& access) {
  if (RunsAsRoot()) {
    ASSERT_EQ(chown(path.c_str(), access.owner, access.group), 0) << path;
  }
  ASSERT_EQ(chmod(path.c_str(), access.mode), 0) << path;
}

// What the file ends with where the test is not root: its mode, and the
// owner the test process gives every file it makes.
Access Expected(const Access& access) {
  if (RunsAsRoot()) return access;
  return {access.mode, geteuid(), getegid()};
}

// What the other program does.
enum class Act {
  kMoveTemporaryAway,  // KVR.~ST renamed to another name in the directory
  kLinkTemporary,      // KVR.~ST replaced by a link to the file outside
  kReplaceTemporary,   // KVR.~ST replaced by another regular file
  kLinkBackup,         // KVR.HST.BAK taken by a link to the file outside
  kAppendToHistory,    // one more line at the end of KVR.HST, written in place
};

// Puts `path` in place of the name in one step, as a program would that
// wants the tool to meet it there.
void PutInPlace(const std::string& made, const std::string& path) {
  Rename(made, path);
}

void Carry(Act act, const HostileDir& d) {
  const std::string temporary = d.Target() + "/KVR.~ST";
  switch (act) {
    case Act::kMoveTemporaryAway:
      Rename(temporary, d.Target() + "/moved");
      return;
    case Act::kLinkTemporary:
      MakeSymlink(d / "victim", d.Target() + "/planted");
      PutInPlace(d.Target() + "/planted", temporary);
      return;
    case Act::kReplaceTemporary:
      WriteBytes(d.Target() + "/planted", "planted bytes\r\n");
      PutInPlace(d.Target() + "/planted", temporary);
      return;
    case Act::kLinkBackup:
      MakeSymlink(d / "victim", d.Target() + "/planted");
      PutInPlace(d.Target() + "/planted", d.Target() + "/KVR.HST.BAK");
      return;
    case Act::kAppendToHistory:
      AppendBytes(d.Target() + "/KVR.HST", d.Fill(kOtherLine));
      return;
  }
}

// What a name holds after the run.
enum class Holds {
  kOld,
  kNew,
  kLinkToVictim,
  kNothing,
  kOldWithOtherLine,  // the old bytes and the line the other program appended
  kAsItWas,           // the backup: the older one, or nothing where there was none
};

FileState Due(Holds holds, const HostileDir& d, bool older_backup = false) {
  switch (holds) {
    case Holds::kOld:
      return FileState::Regular(d.Fill(kHistory));
    case Holds::kOldWithOtherLine:
      return FileState::Regular(d.Fill(kHistory + kOtherLine));
    case Holds::kAsItWas:
      return older_backup ? FileState::Regular(kOlderBackup) : FileState::Absent();
    case Holds::kNew:
      return FileState::Regular(d.Fill(kNewHistory));
    case Holds::kLinkToVictim:
      return FileState::Symlink(d / "victim");
    case Holds::kNothing:
      break;
  }
  return FileState::Absent();
}

struct RaceCase {
  const char* name;
  // The save the ordinary way, on a file system without hard links: the
  // temporary file is named from its creation on and the backup is a copy.
  bool ordinary;
  CallKind after;  // the other program acts right after this call
  int k;
  Act act;
  std::string err;  // empty where the run completes
  Holds history;
  Holds backup;
};

void PrintTo(const RaceCase& c, std::ostream* out) {
  *out << c.name;
}

std::vector<RaceCase> Cases() {
  using enum Act;
  using enum Holds;
  const CallKind kFchmod = CallKind::kFchmod;
  const CallKind kLinkat = CallKind::kLinkat;
  const CallKind kUnlink = CallKind::kUnlink;
  const CallKind kLink = CallKind::kLink;
  const CallKind kOpenHistory = CallKind::kOpenHistory;
  const CallKind kFsync = CallKind::kFsync;
  const CallKind kCreate = CallKind::kCreateTemporary;
  const CallKind kLstat = CallKind::kLstat;
  return {
      // The file written without a name: nothing is at its name before it
      // is named, and what is there then is removed or refused, never
      // followed; after that, what is at the name is not what was written.
      // A refusal leaves the backup name as it was: empty here.
      {"unnamed_link_before_naming", false, kFchmod, 1, kLinkTemporary, kTemporaryIsALink, kOld,
       kNothing},
      {"unnamed_file_before_naming", false, kFchmod, 1, kReplaceTemporary, "", kNew, kOld},
      {"unnamed_moved_once_named", false, kLinkat, 1, kMoveTemporaryAway, kReplacementChanged, kOld,
       kNothing},
      {"unnamed_link_once_named", false, kLinkat, 1, kLinkTemporary, kReplacementChanged, kOld,
       kNothing},
      {"unnamed_file_once_named", false, kLinkat, 1, kReplaceTemporary, kReplacementChanged, kOld,
       kNothing},
      {"unnamed_backup_link_once_the_old_backup_is_gone", false, kUnlink, 1, kLinkBackup,
       kBackupTaken, kOld, kLinkToVictim},
      {"unnamed_moved_during_the_last_look", false, kOpenHistory, 3, kMoveTemporaryAway,
       kReplacementChanged, kOld, kNothing},
      // The ordinary file: named while it is written.
      {"ordinary_link_once_owner_and_mode_are_set", true, kFchmod, 1, kLinkTemporary,
       kReplacementChanged, kOld, kNothing},
      {"ordinary_file_once_flushed", true, kFsync, 1, kReplaceTemporary, kReplacementChanged, kOld,
       kNothing},
      {"ordinary_backup_link_once_the_old_backup_is_gone", true, kUnlink, 1, kLinkBackup,
       kBackupTaken, kOld, kLinkToVictim},
      {"ordinary_link_during_the_last_look", true, kOpenHistory, 3, kLinkTemporary,
       kReplacementChanged, kOld, kNothing},
      // What is left: between the look at the name and the rename (the
      // older backup's removal and the link or the copy come in between), a
      // link put there takes the history's name. It is still never
      // followed, and the program that can do it could rename a link over
      // the history file itself. A file moved away then fails the rename,
      // once the backup is made.
      {"unnamed_link_after_the_look_at_the_name", false, kLstat, 3, kLinkTemporary, "",
       kLinkToVictim, kOld},
      {"unnamed_link_once_the_backup_is_made", false, kLink, 1, kLinkTemporary, "", kLinkToVictim,
       kOld},
      {"ordinary_moved_while_the_backup_is_copied", true, kCreate, 3, kMoveTemporaryAway,
       kTemporaryGone, kOld, kOld},
  };
}

class HostileReplace : public testing::TestWithParam<RaceCase> {};

const Access kHistoryAccess{0640, kHistoryOwner, kHistoryGroup};
const Access kVictimAccess{0600, kVictimOwner, kVictimGroup};

TEST_P(HostileReplace, TouchesNothingOutsideAndReportsWhatHappened) {
  const RaceCase& c = GetParam();
  const HostileDir d;
  d.MakeTarget(kHistory, {"new.kvq"});
  WriteBytes(d / "victim", kVictimBytes);
  ASSERT_NO_FATAL_FAILURE(SetAccess(d.Target() + "/KVR.HST", kHistoryAccess));
  ASSERT_NO_FATAL_FAILURE(SetAccess(d / "victim", kVictimAccess));

  Plan plan;
  plan.kind = c.after;
  plan.k = c.k;
  plan.action = Action::kHookAfter;
  plan.no_hard_links = c.ordinary;
  plan.hook = [&] { Carry(c.act, d); };
  const ChildResult run = RunInChild(d.Streams(), [&] {
    Install(plan);
    return RunToolLikeMain({"addkvqs", d.Target()});
  });
  EXPECT_GT(SharedRecord().acted, 0) << "the planned call never came";

  ExpectOutcome(d, run, {c.err.empty() ? kAdded + kSummary : kAdded, c.err, nullptr});
  EXPECT_EQ(Inspect(d / "victim"), FileState::Regular(kVictimBytes));
  EXPECT_EQ(AccessOf(d / "victim"), Expected(kVictimAccess));
  EXPECT_EQ(Inspect(d.Target() + "/KVR.HST"), Due(c.history, d));
  EXPECT_EQ(Inspect(d.Target() + "/KVR.HST.BAK"), Due(c.backup, d));
  if (c.history == Holds::kNew || c.history == Holds::kOld) {
    EXPECT_EQ(AccessOf(d.Target() + "/KVR.HST"), Expected(kHistoryAccess));
  }
}

// Another program acting right before or right after a step of the
// replacement, run once with an older backup and once without: where the
// run refuses, the backup name holds what it held before, and the history
// file never has a second name.
struct BackupCase {
  const char* name;
  bool ordinary;
  Action when;  // kHook: right before the call; kHookAfter: right after it
  CallKind call;
  int k;
  Act act;
  std::string err;  // empty where the run completes
  Holds history;
  Holds backup;
};

void PrintTo(const BackupCase& c, std::ostream* out) {
  *out << c.name;
}

std::vector<BackupCase> BackupCases() {
  using enum Act;
  using enum Holds;
  constexpr Action kBefore = Action::kHook;
  constexpr Action kAfter = Action::kHookAfter;
  const CallKind kLstat = CallKind::kLstat;
  const CallKind kOpenHistory = CallKind::kOpenHistory;
  const CallKind kUnlink = CallKind::kUnlink;
  const CallKind kLink = CallKind::kLink;
  const CallKind kCreate = CallKind::kCreateTemporary;
  // The replacement looks at the history (lstat 2), takes the last look at
  // it (its third open), looks at the name of the file written (lstat 3),
  // and only then removes the older backup (unlink 1) and links or copies
  // the history as the new one.
  return {
      {"unnamed_append_right_before_the_last_look", false, kAfter, kLstat, 2, kAppendToHistory,
       kHistoryChanged, kOldWithOtherLine, kAsItWas},
      {"unnamed_append_during_the_last_look", false, kAfter, kOpenHistory, 3, kAppendToHistory,
       kHistoryChanged, kOldWithOtherLine, kAsItWas},
      {"unnamed_moved_right_before_the_look_at_the_name", false, kBefore, kLstat, 3,
       kMoveTemporaryAway, kReplacementChanged, kOld, kAsItWas},
      {"unnamed_file_right_before_the_look_at_the_name", false, kBefore, kLstat, 3,
       kReplaceTemporary, kReplacementChanged, kOld, kAsItWas},
      {"unnamed_link_right_before_the_look_at_the_name", false, kBefore, kLstat, 3, kLinkTemporary,
       kReplacementChanged, kOld, kAsItWas},
      {"ordinary_append_right_before_the_last_look", true, kAfter, kLstat, 2, kAppendToHistory,
       kHistoryChanged, kOldWithOtherLine, kAsItWas},
      {"ordinary_link_right_before_the_look_at_the_name", true, kBefore, kLstat, 3, kLinkTemporary,
       kReplacementChanged, kOld, kAsItWas},
      // What is left: past the two looks, a line appended in place goes into
      // the old file, which is the backup from then on; where the backup is
      // a copy, the one taken while the line came is refused and removed,
      // and the older backup is gone by then.
      {"unnamed_append_once_the_older_backup_is_gone", false, kAfter, kUnlink, 1, kAppendToHistory,
       "", kNew, kOldWithOtherLine},
      {"unnamed_append_once_the_backup_is_linked", false, kAfter, kLink, 1, kAppendToHistory, "",
       kNew, kOldWithOtherLine},
      {"ordinary_append_once_the_older_backup_is_gone", true, kAfter, kUnlink, 1, kAppendToHistory,
       "", kNew, kOldWithOtherLine},
      {"ordinary_append_while_the_backup_is_copied", true, kAfter, kCreate, 3, kAppendToHistory,
       kHistoryChanged, kOldWithOtherLine, kNothing},
  };
}

class HostileReplaceBackup : public testing::TestWithParam<BackupCase> {};

// The link count of the history file; 0 where it is not there.
nlink_t LinksOf(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 ? status.st_nlink : 0;
}

TEST_P(HostileReplaceBackup, ARefusedRunLeavesTheBackupAsItWas) {
  const BackupCase& c = GetParam();
  for (const bool older_backup : {false, true}) {
    SCOPED_TRACE(older_backup ? "with an older backup" : "without an older backup");
    const HostileDir d;
    d.MakeTarget(kHistory, {"new.kvq"});
    WriteBytes(d / "victim", kVictimBytes);
    if (older_backup) WriteBytes(d.Target() + "/KVR.HST.BAK", kOlderBackup);

    Plan plan;
    plan.kind = c.call;
    plan.k = c.k;
    plan.action = c.when;
    plan.no_hard_links = c.ordinary;
    plan.hook = [&] { Carry(c.act, d); };
    const ChildResult run = RunInChild(d.Streams(), [&] {
      Install(plan);
      return RunToolLikeMain({"addkvqs", d.Target()});
    });
    EXPECT_GT(SharedRecord().acted, 0) << "the planned call never came";

    ExpectOutcome(d, run, {c.err.empty() ? kAdded + kSummary : kAdded, c.err, nullptr});
    EXPECT_EQ(Inspect(d / "victim"), FileState::Regular(kVictimBytes));
    EXPECT_EQ(Inspect(d.Target() + "/KVR.HST"), Due(c.history, d));
    EXPECT_EQ(Inspect(d.Target() + "/KVR.HST.BAK"), Due(c.backup, d, older_backup));
    EXPECT_EQ(LinksOf(d.Target() + "/KVR.HST"), 1u) << "KVR.HST has another name";
  }
}

// With no one in the way, the new history file has the old one's owner and
// mode, set-id bits included, whichever way it was written.
TEST(HostileReplaceTakeover, TheNewHistoryTakesTheOwnerAndModeOfTheOld) {
  for (const bool ordinary : {false, true}) {
    for (const mode_t mode : {mode_t{0640}, mode_t{06750}}) {
      SCOPED_TRACE(testing::Message()
                   << (ordinary ? "ordinary" : "unnamed") << " " << std::oct << mode);
      const Access access{mode, kHistoryOwner, kHistoryGroup};
      const HostileDir d;
      d.MakeTarget(kHistory, {"new.kvq"});
      ASSERT_NO_FATAL_FAILURE(SetAccess(d.Target() + "/KVR.HST", access));
      Plan plan;
      plan.no_hard_links = ordinary;
      const ChildResult run = RunInChild(d.Streams(), [&] {
        Install(plan);
        return RunToolLikeMain({"addkvqs", d.Target()});
      });
      ExpectOutcome(d, run, {kAdded + kSummary, "", [](const HostileDir&) {
                               return Replaced(kHistory, kNewHistory);
                             }});
      EXPECT_EQ(AccessOf(d.Target() + "/KVR.HST"), Expected(access));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileReplace, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<RaceCase>& info) {
                           return TestName(info.param.name);
                         });
INSTANTIATE_TEST_SUITE_P(Cases, HostileReplaceBackup, testing::ValuesIn(BackupCases()),
                         [](const testing::TestParamInfo<BackupCase>& info) {
                           return TestName(info.param.name);
                         });

}  // namespace
}  // namespace addkvqs::fault
