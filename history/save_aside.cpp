#include "history/save_aside.h"

#include <system_error>

#include "common/errors.h"

namespace addkvqs {

SaveAside::SaveAside(Platform& platform, const EncodedHistory& encoded, std::u16string_view path,
                     const FileStamp& original) {
  // Where no unnamed file can be made, the ordinary save does it all.
  if (!Succeeds([&] { file_ = platform.CreateUnnamed(path); })) return;
  file_->TakeAccessOf(original);
  try {
    thread_ = std::thread([this, &encoded] { WriteAndFlush(encoded); });
  } catch (const std::system_error&) {
    file_.reset();
  }
}

SaveAside::~SaveAside() {
  if (thread_.joinable()) thread_.join();
}

void SaveAside::WriteAndFlush(const EncodedHistory& encoded) {
  try {
    WriteEncodedInto(*file_, encoded);
    file_->Flush();
    written_ = true;
  } catch (...) {
    // Left unwritten: the ordinary save tries again and reports the failure.
  }
}

bool SaveAside::Finish() {
  if (thread_.joinable()) thread_.join();
  // A local owner drops the file on each return.
  const std::unique_ptr<UnnamedFile> file = std::move(file_);
  if (!written_) return false;
  try {
    file->Close();
  } catch (const EOSError&) {
    return false;
  }
  return true;
}

}  // namespace addkvqs
