// What must hold after a run of the walk, however it ended: the history
// path holds the complete old or the complete new bytes, every old line is
// still in the history file or its backup, a failed run printed exactly one
// error line and no summary, and a later normal run recovers.
#pragma once

#include <string>
#include <vector>

#include "tests/fault/child_run.h"
#include "tests/fault/files.h"

namespace addkvqs::fault {

// The three files of the tool and every name in the target directory.
struct DirState {
  FileState history;
  FileState backup;
  FileState temporary;
  std::vector<std::string> names;
  bool backup_is_history = false;  // the two names are one file
};
DirState Snapshot(const std::string& target);

// What a complete normal run on the fixture gave.
struct Reference {
  std::string old_history;
  std::string new_history;
  std::vector<std::string> appended;  // the appended lines, each with its CR LF, in order
  std::string out;
  std::string older_backup;
  int kvq_files = 0;
  std::vector<std::string> fixture_names;
};
// Fills `appended` from the old and new bytes; false when the new bytes do
// not start with the old ones.
bool SplitAppended(Reference& reference);

// What a run may do besides failing or doing the whole work.
struct Leeway {
  bool partial_listing = false;    // the enumeration may end early
  bool lost_console_tail = false;  // the last console bytes may be lost
};

// Each answers the violations found, one text each.
std::vector<std::string> CheckEndedRun(const Reference& reference, const ChildResult& run,
                                       const DirState& state, Leeway leeway);
std::vector<std::string> CheckCrashedRun(const Reference& reference, const ChildResult& run,
                                         const DirState& state);
// The backup name, where the walk can tell whether the run removed it: as
// the run found it until then, and never another name of the history file
// once the run has ended (a crash between the backup's link and the rename
// may leave it so).
std::vector<std::string> CheckBackupAsFound(const Reference& reference, const DirState& state,
                                            bool backup_removed, bool ended);
std::vector<std::string> CheckRecovery(const Reference& reference, const DirState& before,
                                       const ChildResult& run, const DirState& after);

}  // namespace addkvqs::fault
