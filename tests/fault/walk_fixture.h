// The directory every run of the fault and crash walks works on: a history
// file with a UTF-8 mark whose entries name two of four kvq files, an older
// backup and a temporary file left by an earlier run. It is built anew at
// the same path before every run, so every run would write the same bytes.
#pragma once

#include <string>
#include <vector>

#include "tests/fault/child_run.h"
#include "tests/fault/scratch.h"

namespace addkvqs::fault {

class WalkFixture {
 public:
  explicit WalkFixture(const std::string& root);

  // Removes the target directory and builds it again.
  void Build() const;

  const std::string& Target() const { return target_; }
  ChildStreams Streams() const { return {capture_, {}}; }
  std::string OldHistory() const;
  static std::string OlderBackup() { return "older backup\r\n"; }
  static std::string LeftoverTemporary() { return "left by a run that failed"; }
  // Every name the fixture puts in the target directory.
  std::vector<std::string> Names() const;
  int KvqFileCount() const { return 4; }

 private:
  std::string target_;
  std::string capture_;
};

}  // namespace addkvqs::fault
