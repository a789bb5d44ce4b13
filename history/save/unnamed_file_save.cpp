#include "history/save/unnamed_file_save.h"

#include <system_error>
#include <utility>

#include "platform/succeeds.h"

namespace addkvqs {

UnnamedFileSave::UnnamedFileSave(FileSystem& files, EncodedHistory encoded,
                                 std::u16string_view path, const FileStamp& original)
    : encoded_(std::move(encoded)) {
  // Where no unnamed file can be made, the ordinary save does it all.
  if (!Succeeds([&] { file_ = files.CreateUnnamed(path); })) return;
  file_->TakeAccessOf(original);
  try {
    thread_ = std::jthread([this] { WriteAndFlush(); });
  } catch (const std::system_error&) {
    file_.reset();
  }
}

void UnnamedFileSave::WriteAndFlush() {
  try {
    WriteEncodedInto(*file_, encoded_);
    file_->Flush();
    written_ = true;
  } catch (...) {
    // Left unwritten: the ordinary save tries again and reports the failure.
  }
}

bool UnnamedFileSave::Finish() {
  if (thread_.joinable()) thread_.join();
  const std::unique_ptr<UnnamedFile> file = std::move(file_);
  return written_ && Succeeds([&] { file->Close(); });
}

}  // namespace addkvqs
