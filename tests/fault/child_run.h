// Runs of the tool in a child process: either in-process after a fork, on
// whatever system-call table the child puts in force, or the built binary.
// Standard output and standard error go to files and come back as bytes.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace addkvqs::fault {

struct ChildResult {
  int exit_status = -1;  // -1 when the child did not exit by itself
  int signal = 0;        // the signal that ended it; SIGALRM when it hung
  std::string out;
  std::string err;
};

// Where a child's standard streams go. `capture_dir` receives the files
// "out" and "err"; a non-empty `stdout_path` takes the place of "out".
struct ChildStreams {
  std::string capture_dir;
  std::string stdout_path;
};

// Forks; the child runs `body` in the C locale with stdin on /dev/null and
// exits with its result. A child still running after a generous guard time
// is ended, so a run that blocks shows as SIGALRM instead of hanging.
ChildResult RunInChild(const ChildStreams& streams, const std::function<int()>& body);
// The same in two steps, for a test that has more to do while the child
// runs: the child is started, and later waited for.
pid_t StartInChild(const ChildStreams& streams, const std::function<int()>& body);
ChildResult WaitForChild(pid_t child, const ChildStreams& streams);

// What the program's main does with these arguments (argv[0] first), on the
// table in force; answers the exit status.
int RunToolLikeMain(const std::vector<std::string>& arguments);

// The built addkvqs binary, run with these arguments after argv[0].
ChildResult RunBinary(const ChildStreams& streams, const std::vector<std::string>& arguments);

// As many runs of the built binary as `streams` has entries, each on its
// own streams, all let go at the same instant once every child is forked;
// their results in the same order.
std::vector<ChildResult> RunBinariesAtOnce(const std::vector<ChildStreams>& streams,
                                           const std::vector<std::string>& arguments);

}  // namespace addkvqs::fault
