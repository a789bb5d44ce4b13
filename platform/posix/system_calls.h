// The system calls of the POSIX layer whose failure changes what a run does.
// They are reached through this table so that tests can make a chosen call
// fail, or stop the process right there as a crash would; the tool itself
// never changes the table.
#pragma once

#include <dirent.h>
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
  int (*ftruncate)(int descriptor, off_t length);
  int (*link)(const char* existing, const char* added);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  DIR* (*opendir)(const char* path);
  // Reads as many directory entries of the descriptor as fit into `into`;
  // 0 at the end of the directory.
  ssize_t (*getdents64)(int descriptor, void* into, size_t size);
};

// The table in force; the real calls unless a test replaced them.
SystemCalls& Calls();
// The real calls, for a test that wraps them.
const SystemCalls& RealCalls();

}  // namespace addkvqs::posix
