// The driver's side of the Windows walks: a scratch directory with the walk's
// fixture in it, and runs of walk_child started with CreateProcessW, their
// standard streams captured in files.
#pragma once

#include <string>
#include <vector>

#include "tests/fault/child_run.h"
#include "tests/win32_walk/win32_faults.h"

namespace addkvqs::win32_walk {

// A fresh directory under the temporary directory, removed by the
// destructor. Paths are Windows paths with backslashes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

void WriteFileBytes(const std::string& path, const std::string& bytes);
void RemoveAll(const std::string& path);

// The target directory every run works on: a history file with a UTF-8 mark
// whose entries name two of four kvq files, an older backup and a temporary
// file left by an earlier run, and two names the scan must pass over. Built
// anew before every run, so every run would write the same bytes.
class WalkFixture {
 public:
  explicit WalkFixture(const std::string& root);
  void Build() const;
  const std::string& Target() const { return target_; }
  const std::string& Capture() const { return capture_; }
  std::string OldHistory() const;
  static std::string OlderBackup() { return "older backup\r\n"; }
  std::vector<std::string> Names() const;
  int KvqFileCount() const { return 4; }

 private:
  std::string target_;
  std::string capture_;
};

struct ChildRun {
  fault::ChildResult result;
  CallRecord record;
  bool recorded = false;  // false when the child stopped before writing it
};

// Runs walk_child from this program's folder on `target` with the plans.
ChildRun RunWalkChild(const std::string& capture, const std::string& target,
                      const std::vector<Plan>& plans);

// The folder of this program, where the build puts its helpers too.
std::string ProgramFolder();

}  // namespace addkvqs::win32_walk
