// The directory every run of the fault and crash walks works on, the POSIX
// ones and the Windows ones alike: a history file with a UTF-8 mark whose
// entries name two of four kvq files, an older backup, a temporary file left
// by an earlier run, and two names the scan must pass over. It is built anew
// at the same path before every run, so every run would write the same
// bytes. Paths are joined with the given separator, the one the tool writes
// into its history on that system.
#pragma once

#include <string>
#include <vector>

#include "tests/fault/child_run.h"

namespace addkvqs::fault {

class WalkFixture {
 public:
  // Makes `root`'s directory for the children's streams.
  WalkFixture(const std::string& root, char separator);

  // Removes the target directory and builds it again.
  void Build() const;

  const std::string& Target() const { return target_; }
  // The directory for the children's streams.
  const std::string& Capture() const { return capture_; }
  ChildStreams Streams() const { return {capture_, {}}; }
  std::string OldHistory() const;
  static std::string OlderBackup() { return "older backup\r\n"; }
  static std::string LeftoverTemporary() { return "left by a run that failed"; }
  // Every name the fixture puts in the target directory.
  std::vector<std::string> Names() const;
  int KvqFileCount() const { return 4; }

 private:
  std::string InTarget(const std::string& name) const { return target_ + separator_ + name; }

  char separator_;
  std::string target_;
  std::string capture_;
};

}  // namespace addkvqs::fault
