// The saved history written and flushed into a file without a name, on a
// thread of its own, while the run's last console lines go out. The file
// takes the temporary file's name only once they are all out, so that the
// directory shows what it would if the file were written after them.
#pragma once

#include <memory>
#include <string_view>
#include <thread>

#include "history/save/history_save.h"
#include "platform/platform.h"

namespace addkvqs {

class UnnamedFileSave {
 public:
  // Starts where the platform makes unnamed files and a thread starts, else
  // does nothing. The save holds its own copy of `encoded`, and with it the
  // bytes, until the thread is done. The file takes over the owner and
  // permission bits of the file `original` was taken of.
  UnnamedFileSave(Platform& platform, EncodedHistory encoded, std::u16string_view path,
                  const FileStamp& original);
  UnnamedFileSave(const UnnamedFileSave&) = delete;
  UnnamedFileSave& operator=(const UnnamedFileSave&) = delete;

  // Whether a file is being written.
  bool Started() const { return file_ != nullptr; }
  // Waits for the thread and gives the file its name. False where nothing
  // was started or a step failed: nothing is named then, and the caller
  // writes the file the ordinary way, which reports what goes wrong.
  bool Finish();

 private:
  void WriteAndFlush();

  const EncodedHistory encoded_;
  std::unique_ptr<UnnamedFile> file_;
  bool written_ = false;  // set on the thread, read once it was joined
  // Last, so that going away waits for the thread before what it uses
  // goes; a file that was not named is then dropped.
  std::jthread thread_;
};

}  // namespace addkvqs
