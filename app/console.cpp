#include "app/console.h"

#include "common/error_messages.h"
#include "common/text.h"

namespace addkvqs {

void ConsoleStream::OpenOnFirstUse() {
  if (opened_) return;
  opened_ = true;
  const StreamInfo info = platform_.DescribeStream(stream_);
  kind_ = info.kind;
  if (kind_ != StreamKind::kMissing) converter_ = platform_.OpenCodePage(info.code_page);
  buffer_.reserve(kBufferSize);
}

ConsoleStream& ConsoleStream::Put(std::u16string_view text) {
  OpenOnFirstUse();
  // The line is converted as a whole when it ends: one conversion a line.
  if (kind_ != StreamKind::kMissing) line_ += text;
  return *this;
}

ConsoleStream& ConsoleStream::Put(std::int64_t number) {
  return Put(DecimalText(number));
}

void ConsoleStream::EndLine() {
  OpenOnFirstUse();
  if (kind_ == StreamKind::kMissing) throw MakeInOutError(kStreamNotOpenCode, false);
  if (!line_.empty()) {
    // A line never goes out without its text: a code page the system cannot
    // convert with fails the line, as it fails a history file.
    if (!converter_) throw InvalidCodePage();
    PutBytes(converter_->Encode(line_));
    line_.clear();
  }
  PutBytes("\r\n");
  if (kind_ == StreamKind::kCharacterDevice) WriteBuffer();
  if (failure_ != 0) {
    const ErrorCode code = failure_;
    failure_ = 0;
    throw MakeInOutError(code, platform_.Classify(code) == FailureKind::kAccessDenied);
  }
}

void ConsoleStream::FlushUnreported() noexcept {
  if (!opened_ || kind_ == StreamKind::kMissing) return;
  try {
    WriteBuffer();
  } catch (...) {
    // The last writes of the program are not reported.
  }
}

void ConsoleStream::PutBytes(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t room = kBufferSize - buffer_.size();
    const std::size_t take = bytes.size() < room ? bytes.size() : room;
    buffer_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (buffer_.size() == kBufferSize) WriteBuffer();
  }
}

void ConsoleStream::WriteBuffer() {
  if (buffer_.empty()) return;
  try {
    platform_.WriteStream(stream_, buffer_);
  } catch (const EOSError& error) {
    if (failure_ == 0) failure_ = error.Code() == 0 ? kStreamNotOpenCode : error.Code();
  }
  // The bytes of a buffer whose write failed are lost either way.
  buffer_.clear();
}

}  // namespace addkvqs
