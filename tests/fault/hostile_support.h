// What the hostile-input tables share: a scratch root with the target
// directory "t", and the comparison of a run's exact bytes and files with
// what was due. In every expected text "{T}" stands for the target
// directory.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/fault/child_run.h"
#include "tests/fault/scratch.h"

namespace addkvqs::fault {

class HostileDir {
 public:
  HostileDir();
  std::string Target() const { return root_ / "t"; }
  std::string operator/(std::string_view name) const { return root_ / name; }
  ChildStreams Streams() const { return {root_ / "capture", {}}; }
  std::string Fill(std::string_view text) const;
  // The target directory, made unless it is there, with a history file of these bytes, "{T}"
  // filled, and a kvq file of each name.
  void MakeTarget(std::string_view history, const std::vector<std::string>& kvq_files) const;

 private:
  ScratchRoot root_;
};

// Paths below the scratch root and what they must be.
using Files = std::vector<std::pair<std::string, FileState>>;

struct Outcome {
  std::string out;
  std::string err;
  std::function<Files(const HostileDir&)> files;
};

// A run that ended with exit status 0 and these exact bytes and files.
void ExpectOutcome(const HostileDir& dir, const ChildResult& run, const Outcome& due);

// The history file as it was, and neither a temporary nor a backup file.
Files Untouched(std::string history);
// The history file replaced: the new bytes in place, the old as backup.
Files Replaced(std::string old_history, std::string new_history);

// ASCII text as UTF-16 code units, low or high byte first.
std::string Utf16LE(std::string_view ascii);
std::string Utf16BE(std::string_view ascii);

// A test name made of the letters, digits and underscores of `name`.
std::string TestName(std::string_view name);

}  // namespace addkvqs::fault
