/*
 * Runs code or the built tool in forked children and turns each child's end and captured files
 * into a ChildResult. StartInChild forks, prepares streams, environment and guard, and runs the
 * body; WaitForChild reaps the child and then reads the files, so it needs the same ChildStreams
 * as the start. RunBinary puts an exec in the body's place, while RunBinariesAtOnce forks by
 * itself to hold its children at a pipe. Exit statuses 120, 122 and 123 mark a failed redirection,
 * a body that threw and a failed exec.
 */
#include "tests/fault/child_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <memory>

#include "app/console.h"
#include "app/entry.h"
#include "platform/system_platform.h"
#include "tests/fault/scratch.h"

#ifndef ADDKVQS_BINARY
#error "ADDKVQS_BINARY must name the built tool"
#endif

namespace addkvqs::fault {
namespace {

constexpr unsigned kHangGuardSeconds = 30;

void Redirect(const std::string& path, int descriptor, int flags) {
  const int opened = open(path.c_str(), flags, 0644);
  if (opened < 0 || dup2(opened, descriptor) < 0) _exit(120);
  close(opened);
}

// Everything a child does before its body: streams, locale, guard.
void PrepareChild(const ChildStreams& streams) {
  Redirect("/dev/null", 0, O_RDONLY);
  const std::string out =
      streams.stdout_path.empty() ? streams.capture_dir + "/out" : streams.stdout_path;
  Redirect(out, 1, O_WRONLY | O_CREAT | O_TRUNC);
  Redirect(streams.capture_dir + "/err", 2, O_WRONLY | O_CREAT | O_TRUNC);
  unsetenv("LANG");
  unsetenv("LC_CTYPE");
  unsetenv("PWD");
  setenv("LC_ALL", "C", 1);
  // A pending alarm survives execv, so the guard covers the built binary as well as a body run
  // in-process.
  alarm(kHangGuardSeconds);
}

// A capture that is absent or not a regular file reads as empty output.
std::string Captured(const std::string& path) {
  const FileState state = Inspect(path);
  return state.kind == FileState::Kind::kRegular ? state.content : std::string();
}

[[noreturn]] void ExecBinary(const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>(ADDKVQS_BINARY)};
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  // execv returns only when it fails, so the line after it is reached just then. The pointers in
  // argv borrow from `arguments`, which stays alive meanwhile.
  execv(ADDKVQS_BINARY, argv.data());
  _exit(123);
}

}  // namespace

pid_t StartInChild(const ChildStreams& streams, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    PrepareChild(streams);
    int status = 121;
    try {
      status = body();
    } catch (...) {
      status = 122;
    }
    // _exit leaves out the exit handlers and stdio buffers inherited from the parent, which would
    // otherwise run or be written a second time.
    _exit(status);
  }
  return child;
}

ChildResult WaitForChild(pid_t child, const ChildStreams& streams) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  ChildResult result;
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (streams.stdout_path.empty()) result.out = Captured(streams.capture_dir + "/out");
  result.err = Captured(streams.capture_dir + "/err");
  return result;
}

ChildResult RunInChild(const ChildStreams& streams, const std::function<int()>& body) {
  return WaitForChild(StartInChild(streams, body), streams);
}

int RunToolLikeMain(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  SystemPlatform system(static_cast<int>(arguments.size()), argv.data());
  const Platform platform = system.Roles();
  Console console(platform.streams, platform.text, platform.errors);
  int status = 1;
  try {
    status = RunAddKvqs(platform, console);
  } catch (...) {
    // Escaped the entry: main reports it and answers 1.
  }
  // Runs after an exception too; a forked child ends by _exit, which flushes nothing by itself.
  console.FlushAtExit();
  return status;
}

ChildResult RunBinary(const ChildStreams& streams, const std::vector<std::string>& arguments) {
  return RunInChild(streams, [&]() -> int { ExecBinary(arguments); });
}

std::vector<ChildResult> RunBinariesAtOnce(const std::vector<ChildStreams>& streams,
                                           const std::vector<std::string>& arguments) {
  // Every child waits for the end of this pipe, which comes when the
  // parent closes its writing end.
  int start[2];
  if (pipe(start) != 0) std::abort();
  std::vector<pid_t> children;
  for (const ChildStreams& child_streams : streams) {
    const pid_t child = fork();
    if (child < 0) std::abort();
    if (child == 0) {
      // A child that kept its copy of the writing end would hold the pipe open and wait for an end
      // that never comes.
      close(start[1]);
      PrepareChild(child_streams);
      char ignored;
      // No byte is written to the pipe: read returns 0 once the last writing end is closed, and an
      // interrupted read is retried.
      while (read(start[0], &ignored, 1) < 0 && errno == EINTR) {
      }
      close(start[0]);
      ExecBinary(arguments);
    }
    children.push_back(child);
  }
  close(start[0]);
  close(start[1]);
  std::vector<ChildResult> results;
  // Waiting in start order keeps results[i] with streams[i], whichever child ends first.
  for (std::size_t i = 0; i < children.size(); ++i) {
    results.push_back(WaitForChild(children[i], streams[i]));
  }
  return results;
}

}  // namespace addkvqs::fault
