// Another program at the temporary file once the last look at the history
// file is done: right before the look at the temporary name that comes
// before the replacement, and once right before the replacement itself,
// after that look. Through walk_child, on the walks' fixture, beside a file
// outside the target folder. That file keeps its bytes; whatever is at the
// temporary name when it is looked at must be the file the run wrote, with
// no other name, or the run refuses and leaves the history file and its
// backup as they were, and every name the other program made.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/fault/files.h"
#include "tests/fault/walk_fixture.h"
#include "tests/fault/walk_invariant.h"
#include "tests/win32_walk/walk_runs.h"

namespace addkvqs::win32_walk {
namespace {

using fault::FileState;
using fault::WalkFixture;

const std::string kOutsideBytes = "secret\r\n";

std::string Narrow(std::wstring_view text) {
  return std::string(text.begin(), text.end());
}

// What a name holds after the run.
enum class Holds { kOld, kNew, kOlderBackup, kOutside, kPlanted, kNothing };

// Where a name the other program made is, if the case has one, and that it
// holds the new bytes the run wrote.
enum class WrittenAlso { kNowhere, kMovedInTheFolder, kSecondNameBesideIt };

struct SwapCase {
  const char* name;
  Plan plan;
  bool refused;  // the run ends with the EFileChangedError line; else it completes
  Holds history;
  Holds backup;
  Holds temporary;
  WrittenAlso written_also;
  DWORD outside_names;
};

void PrintTo(const SwapCase& c, std::ostream* out) {
  *out << c.name;
}

// Another program acts right before the look at the temporary name; the
// run refuses, and leaves the history file and the older backup as they
// were.
SwapCase Refused(const char* name, Action act, Holds temporary, WrittenAlso written_also,
                 DWORD outside_names) {
  return {name,
          {CallKind::kOpenTemporary, 1, act},
          true,
          Holds::kOld,
          Holds::kOlderBackup,
          temporary,
          written_also,
          outside_names};
}

// Another program acts right before the call of the kind; the run completes.
SwapCase Completes(const char* name, CallKind before, Action act, Holds history,
                   DWORD outside_names) {
  return {name,
          {before, 1, act},
          false,
          history,
          Holds::kOld,
          Holds::kNothing,
          WrittenAlso::kNowhere,
          outside_names};
}

std::vector<SwapCase> Cases() {
  using enum Action;
  using enum Holds;
  using enum WrittenAlso;
  const CallKind kLook = CallKind::kOpenTemporary;
  const CallKind kReplace = CallKind::kReplaceFile;
  return {
      Refused("link_to_the_outside_file_before_the_look", kLinkOutside, kOutside, kNowhere, 2),
      Refused("another_file_before_the_look", kPlantFile, kPlanted, kNowhere, 1),
      Refused("renamed_away_before_the_look", kMoveAway, kNothing, kMovedInTheFolder, 1),
      Refused("second_name_outside_before_the_look", kSecondName, kNew, kSecondNameBesideIt, 1),
      // The file written, under its name again: nothing to refuse.
      Completes("renamed_away_and_back_before_the_look", kLook, kMoveAwayAndBack, kNew, 1),
      // What is left: between the look and the replacement, a link put at
      // the temporary name takes the history's name. The file outside is
      // never written through, and a program that can do it could put the
      // same link at the history's name itself.
      Completes("link_to_the_outside_file_after_the_look", kReplace, kLinkOutside, kOutside, 2),
  };
}

// The number of names of the file at `path`, 0 where there is none.
DWORD NamesOf(const std::string& path) {
  const HANDLE file = CreateFileA(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION information{};
  const BOOL told = GetFileInformationByHandle(file, &information);
  CloseHandle(file);
  return told ? information.nNumberOfLinks : 0;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

class HostileSwap : public testing::TestWithParam<SwapCase> {
 protected:
  HostileSwap() : fixture_(root_.Path(), '\\') {}

  // The new bytes and the console lines of a run that nobody disturbs.
  void LearnNormalRun() {
    fixture_.Build();
    const ChildRun run = RunWalkChild(fixture_.Capture(), fixture_.Target(), {});
    ASSERT_EQ(run.result.err, "");
    new_history_ = fault::Snapshot(fixture_.Target()).history.content;
    normal_out_ = run.result.out;
    ASSERT_TRUE(new_history_.starts_with(fixture_.OldHistory()));
  }

  FileState Due(Holds holds) const {
    switch (holds) {
      case Holds::kOld:
        return FileState::Regular(fixture_.OldHistory());
      case Holds::kNew:
        return FileState::Regular(new_history_);
      case Holds::kOlderBackup:
        return FileState::Regular(WalkFixture::OlderBackup());
      case Holds::kOutside:
        return FileState::Regular(kOutsideBytes);
      case Holds::kPlanted:
        return FileState::Regular(std::string(kPlantedBytes));
      case Holds::kNothing:
        break;
    }
    return FileState::Absent();
  }

  std::string InTarget(std::wstring_view name) const {
    return fixture_.Target() + "\\" + Narrow(name);
  }

  // The console lines of a refused run: those of a normal run up to its
  // summary, then the error line.
  std::string OutBeforeTheSummary() const {
    const std::string without_end = normal_out_.substr(0, normal_out_.size() - 2);
    return normal_out_.substr(0, without_end.rfind("\r\n") + 2);
  }

  std::string ReplacementChanged() const {
    return "EFileChangedError: File \"" + fixture_.Target() +
           "\\KVR.~ST\" was moved or replaced by another program before it took the place of "
           "the history file; the history file was left as it was\r\n";
  }

  fault::ScratchRoot root_;
  WalkFixture fixture_;
  std::string new_history_;
  std::string normal_out_;
};

TEST_P(HostileSwap, TouchesNothingOutsideAndReportsWhatHappened) {
  const SwapCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(LearnNormalRun());
  fixture_.Build();
  const std::string outside = root_ / Narrow(kOutsideName);
  const std::string second_name = root_ / Narrow(kSecondNameName);
  fault::WriteBytes(outside, kOutsideBytes);

  const ChildRun run = RunWalkChild(fixture_.Capture(), fixture_.Target(), {c.plan});
  ASSERT_TRUE(run.recorded);
  EXPECT_EQ(run.record.acted, 1) << "the planned call never came";

  EXPECT_EQ(run.result.exit_status, 0);
  EXPECT_EQ(run.result.out, c.refused ? OutBeforeTheSummary() : normal_out_);
  EXPECT_EQ(run.result.err, c.refused ? ReplacementChanged() : "");
  const fault::DirState state = fault::Snapshot(fixture_.Target());
  EXPECT_EQ(state.history, Due(c.history));
  EXPECT_EQ(state.backup, Due(c.backup));
  EXPECT_EQ(state.temporary, Due(c.temporary));
  EXPECT_EQ(fault::Inspect(outside), FileState::Regular(kOutsideBytes));
  EXPECT_EQ(NamesOf(outside), c.outside_names);

  // Every name the fixture and the other program made is still there.
  std::vector<std::string> names = fixture_.Names();
  if (c.temporary == Holds::kNothing) std::erase(names, "KVR.~ST");
  const FileState moved = fault::Inspect(InTarget(kMovedName));
  const FileState beside = fault::Inspect(second_name);
  if (c.written_also == WrittenAlso::kMovedInTheFolder) {
    names.push_back(Narrow(kMovedName));
    EXPECT_EQ(moved, FileState::Regular(new_history_));
  }
  EXPECT_EQ(beside, c.written_also == WrittenAlso::kSecondNameBesideIt
                        ? FileState::Regular(new_history_)
                        : FileState::Absent());
  EXPECT_EQ(state.names, Sorted(names));
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileSwap, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<SwapCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace addkvqs::win32_walk
