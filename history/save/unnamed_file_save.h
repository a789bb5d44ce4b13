// The saved history written and flushed into a file without a name, on a
// thread of its own, while the run's last console lines go out. The file
// takes the temporary file's name only once they are all out, so that the
// directory shows what it would if the file were written after them.
//
// What is shared, and who may touch it. "The run" is the thread that makes
// the save; "the writer" is the thread started here.
// - `encoded_`: the mark and the text, which lie in the loaded history's
//   block (`holder` keeps it alive). The writer reads them. The run reads
//   the same block meanwhile (the "Adding:   " lines, the comparison of the
//   history file's bytes) and changes nothing in it: the history takes no
//   line and no space after its bytes until Finish has returned.
// - `file_`: the run's before the writer starts (its owner and mode) and
//   after the join (its close, which names it); the writer's in between,
//   for its writes and its flush.
// - `written_`: set by the writer, read by the run once it has joined it.
// - The platform: the writer makes no call but the file's own writes and
//   flush, which reach the system through the layer's table of calls (no
//   one changes it during a run) and touch nothing of the run's calls.
//   What the platform remembers of the file it wrote, for its check before
//   the replacement, is set by the close, on the run's thread.
//
// How the thread stops, on every path: Finish joins it; a run that raises
// before Finish joins it as the save goes away, and the file, never named,
// is dropped. Nothing the writer raises leaves the thread: a failure leaves
// `written_` false, Finish answers false, and the ordinary save writes the
// file again and reports what fails.
#pragma once

#include <memory>
#include <string_view>
#include <thread>

#include "history/save/history_save.h"
#include "platform/file_system.h"

namespace addkvqs {

class UnnamedFileSave {
 public:
  // Starts where the file system makes unnamed files and a thread starts, else
  // does nothing. The save holds its own copy of `encoded`, and with it the
  // bytes, until the thread is done. The file takes over the owner and
  // permission bits of the file `original` was taken of.
  UnnamedFileSave(FileSystem& files, EncodedHistory encoded, std::u16string_view path,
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
