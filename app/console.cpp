#include "app/console.h"

#include "common/error_messages.h"
#include "common/text.h"

namespace addkvqs {
namespace {

bool IsAscii(std::u16string_view text) {
  char16_t any = 0;
  for (const char16_t c : text) any |= c;
  return any < 0x80;
}

}  // namespace

void ConsoleStream::OpenOnFirstUse() {
  if (opened_) return;
  opened_ = true;
  kind_ = platform_.QueryStream(stream_);
  if (kind_ == StreamKind::kCharacterDevice) {
    code_page_ = platform_.ConsoleOutputCodePage();
  } else if (kind_ == StreamKind::kOther) {
    code_page_ = platform_.RedirectedOutputCodePage();
  }
  keeps_ascii_ = kind_ != StreamKind::kMissing && CodePageKeepsAscii();
}

bool ConsoleStream::CodePageKeepsAscii() const {
  std::u16string ascii(0x80, u'\0');
  std::string bytes(0x80, '\0');
  for (std::size_t c = 0; c < 0x80; ++c) {
    ascii[c] = static_cast<char16_t>(c);
    bytes[c] = static_cast<char>(c);
  }
  return platform_.EncodeText(code_page_, ascii) == bytes;
}

ConsoleStream& ConsoleStream::Put(std::u16string_view text) {
  OpenOnFirstUse();
  if (kind_ == StreamKind::kMissing) return *this;
  // A line is converted in one piece from its first character that is not
  // ASCII on; where the code page keeps ASCII as it is, what comes before
  // gives the same bytes without a conversion.
  if (line_.empty() && keeps_ascii_ && IsAscii(text)) {
    PutAscii(text);
  } else {
    line_ += text;
  }
  return *this;
}

ConsoleStream& ConsoleStream::Put(std::int64_t number) {
  return Put(DecimalText(number));
}

void ConsoleStream::EndLine() {
  OpenOnFirstUse();
  if (kind_ == StreamKind::kMissing) throw MakeInOutError(kStreamNotOpenCode, false);
  if (!line_.empty()) {
    PutBytes(platform_.EncodeText(code_page_, line_));
    line_.clear();
  }
  PutBytes("\r\n");
  if (kind_ == StreamKind::kCharacterDevice) WriteBuffer();
  if (failure_ != 0) {
    const ErrorCode code = failure_;
    failure_ = 0;
    throw MakeInOutError(code, platform_.IsAccessDenied(code));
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

void ConsoleStream::PutAscii(std::u16string_view text) {
  while (!text.empty()) {
    const std::size_t room = kBufferSize - buffered_;
    const std::size_t take = text.size() < room ? text.size() : room;
    for (std::size_t i = 0; i < take; ++i) buffer_[buffered_ + i] = static_cast<char>(text[i]);
    buffered_ += take;
    text.remove_prefix(take);
    if (buffered_ == kBufferSize) WriteBuffer();
  }
}

void ConsoleStream::PutBytes(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t room = kBufferSize - buffered_;
    const std::size_t take = bytes.size() < room ? bytes.size() : room;
    bytes.copy(buffer_ + buffered_, take);
    buffered_ += take;
    bytes.remove_prefix(take);
    if (buffered_ == kBufferSize) WriteBuffer();
  }
}

void ConsoleStream::WriteBuffer() {
  if (buffered_ == 0) return;
  try {
    platform_.WriteStream(stream_, std::string_view(buffer_, buffered_));
  } catch (const EOSError& error) {
    if (failure_ == 0) failure_ = error.Code() == 0 ? kStreamNotOpenCode : error.Code();
  }
  // The bytes of a buffer whose write failed are lost either way.
  buffered_ = 0;
}

}  // namespace addkvqs
