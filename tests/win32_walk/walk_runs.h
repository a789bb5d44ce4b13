// The driver's side of the Windows walks: runs of walk_child started with
// CreateProcessW, their standard streams captured in files.
#pragma once

#include <string>
#include <vector>

#include "tests/fault/child_run.h"
#include "tests/win32_walk/win32_faults.h"

namespace addkvqs::win32_walk {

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
