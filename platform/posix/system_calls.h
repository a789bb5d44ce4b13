// The system calls of the POSIX layer whose failure changes what a run does,
// and the steps of the replacement that tests act between. They are reached
// through this table so that tests can make a chosen call fail, stop the
// process right there as a crash would, or do what another program might
// right before or after it; the tool itself never changes the table. Left
// out are the calls whose failure the layer takes as an answer on purpose
// (closedir; fstatat, asked only where a listing gives no file type, for
// which a failure means "not a directory"; flock, whose lock only other
// runs of the tool heed, and without which a run goes on) and the questions
// about the process and the system (getcwd, readlink of /proc/self/exe,
// uname, and the open and dup2 of /dev/null onto a closed standard stream).
#pragma once

#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace addkvqs::posix {

struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int descriptor, void* into, size_t count);
  // Also the writes of the console streams, on descriptors 1 and 2.
  ssize_t (*write)(int descriptor, const void* from, size_t count);
  int (*fsync)(int descriptor);
  int (*close)(int descriptor);
  int (*fstat)(int descriptor, struct stat* status);
  // The owner and the permission bits that a new file takes over from the
  // history file. Their failure is no failure of the run, but they are
  // steps of the replacement that tests act between.
  int (*fchown)(int descriptor, uid_t owner, gid_t group);
  int (*fchmod)(int descriptor, mode_t mode);
  // Waits until a standard stream whose writes would block takes bytes.
  int (*poll)(struct pollfd* descriptors, nfds_t count, int timeout);
  off_t (*lseek)(int descriptor, off_t offset, int whence);
  // The commands used take an int argument or none (then it is ignored).
  int (*fcntl)(int descriptor, int command, int argument);
  int (*stat)(const char* path, struct stat* status);
  int (*lstat)(const char* path, struct stat* status);
  int (*link)(const char* existing, const char* added);
  // Names a file made without a name, through its /proc/self/fd entry.
  int (*linkat)(int existing_directory, const char* existing, int added_directory,
                const char* added, int flags);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  DIR* (*opendir)(const char* path);
  // The executable search reads its few directories entry by entry.
  dirent* (*readdir)(DIR* directory);
  // The listing of a scan reads as many directory entries of the
  // descriptor as fit into `into`; 0 at the end of the directory.
  ssize_t (*getdents64)(int descriptor, void* into, size_t size);
};

// The table in force; the real calls unless a test replaced them.
SystemCalls& Calls();
// The real calls, for a test that wraps them.
const SystemCalls& RealCalls();

}  // namespace addkvqs::posix
