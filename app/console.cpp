#include "app/console.h"

#include <cstring>
#include <exception>
#include <system_error>

#include "common/error_messages.h"
#include "common/text.h"
#include "common/utf.h"
#include "platform/succeeds.h"

namespace addkvqs {

void ConsoleStream::OpenOnFirstUse() {
  if (opened_) return;
  opened_ = true;
  const StreamInfo info = streams_.DescribeStream(stream_);
  kind_ = info.kind;
  // Without a converter the stream fails its first line with text.
  if (kind_ != StreamKind::kMissing) {
    Succeeds([&] { converter_ = text_.OpenCodePage(info.code_page); });
  }
  keeps_ascii_ = converter_ && CodePageKeepsAscii();
  ascii_bytes_.resize(kBufferSize);
  // Standard output takes a line for every file of a large directory;
  // standard error takes one line, and only once the run is over.
  uses_writer_thread_ = stream_ == StdStream::kOutput && kind_ == StreamKind::kOther &&
                        streams_.CanWriteStreamsFromAnotherThread();
}

bool ConsoleStream::CodePageKeepsAscii() const {
  const std::u16string ascii = EveryAsciiUnit();
  const std::string bytes(ascii.begin(), ascii.end());
  try {
    return converter_->Encode(ascii) == bytes;
  } catch (const Exception&) {
    // Then every line goes through the converter, which raises as it ends.
    return false;
  }
}

ConsoleStream& ConsoleStream::Put(std::u16string_view text) {
  OpenOnFirstUse();
  if (kind_ == StreamKind::kMissing) return *this;
  // A line is converted in one piece from its first character that is not
  // ASCII on; where the code page keeps ASCII as it is, what comes before
  // gives the same bytes without a conversion. Nothing of the line goes out
  // before it ends.
  if (!line_.empty() || !keeps_ascii_ || !PutAscii(text)) line_ += text;
  return *this;
}

ConsoleStream& ConsoleStream::Put(std::string_view ascii) {
  OpenOnFirstUse();
  if (kind_ == StreamKind::kMissing) return *this;
  if (line_.empty() && keeps_ascii_) {
    std::memcpy(AsciiSpaceFor(ascii.size()), ascii.data(), ascii.size());
    ascii_length_ += ascii.size();
  } else {
    line_.append(ascii.begin(), ascii.end());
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
    // A line never goes out without its text: a code page the system cannot
    // convert with fails the line, as it fails a history file.
    if (!converter_) throw InvalidCodePage();
    const std::string rest = converter_->Encode(line_);
    line_end_ = bytes_put_ + ascii_length_ + rest.size() + 2;
    PutBytes(AsciiStart());
    PutBytes(rest);
    line_.clear();
    PutBytes("\r\n");
  } else {
    // The room always has space for the line break.
    ascii_bytes_[ascii_length_++] = '\r';
    ascii_bytes_[ascii_length_++] = '\n';
    line_end_ = bytes_put_ + ascii_length_;
    PutBytes(AsciiStart());
  }
  ascii_length_ = 0;
  if (kind_ == StreamKind::kCharacterDevice) WriteBuffer();
  // A failed write of the writer thread ends the run as soon as it shows.
  if (writer_ && writer_->Failed()) WaitUntilWritten();
  if (failure_ != 0) {
    const ErrorCode code = failure_;
    failure_ = 0;
    throw MakeInOutError(code, errors_.Classify(code) == FailureKind::kAccessDenied);
  }
}

void ConsoleStream::WaitUntilWritten() {
  if (!writer_) return;
  const StdoutWriterThread::Outcome outcome = writer_->WaitUntilWritten();
  if (!outcome.Failed()) return;
  RewindToFailedLine(outcome);
  if (outcome.escaped) std::rethrow_exception(outcome.escaped);
  throw MakeInOutError(outcome.failure,
                       errors_.Classify(outcome.failure) == FailureKind::kAccessDenied);
}

void ConsoleStream::RewindToFailedLine(const StdoutWriterThread::Outcome& outcome) {
  // The run ends with the failure: what is left is written here at the
  // program's end, if at all.
  writer_.reset();
  uses_writer_thread_ = false;
  // The failed line's last bytes that did not fill a buffer start the
  // buffer after its last full one: the writer kept them where it dropped
  // that buffer, and otherwise they are still at the start of this one.
  const std::string& tail = outcome.failed_line_tail;
  std::memcpy(buffer_.data(), tail.data(), tail.size());
  buffered_ = outcome.failed_line_end % kBufferSize;
}

void ConsoleStream::FlushUnreported() noexcept {
  if (!opened_ || kind_ == StreamKind::kMissing) return;
  try {
    WaitUntilWritten();
  } catch (...) {
    // Reported by the run when it waited; the buffer then holds what it
    // held as the failed line ended.
  }
  try {
    WriteBuffer();
  } catch (...) {
    // The last writes of the program are not reported.
  }
}

bool ConsoleStream::PutAscii(std::u16string_view text) {
  // Narrowed and looked at in one pass; what is not ASCII is taken back.
  if (!NarrowAscii(text, AsciiSpaceFor(text.size()))) return false;
  ascii_length_ += text.size();
  return true;
}

char* ConsoleStream::AsciiSpaceFor(std::size_t size) {
  // The room only grows, so that no line pays for filling it; it keeps two
  // bytes more for the line break.
  const std::size_t end = ascii_length_ + size;
  if (ascii_bytes_.size() < end + 2) ascii_bytes_.resize(2 * (end + 2));
  return ascii_bytes_.data() + ascii_length_;
}

void ConsoleStream::PutBytes(std::string_view bytes) {
  // A full buffer goes out at once; most lines fit in what is left of it.
  bytes_put_ += bytes.size();
  while (bytes.size() >= kBufferSize - buffered_) {
    const std::size_t take = kBufferSize - buffered_;
    std::memcpy(buffer_.data() + buffered_, bytes.data(), take);
    buffered_ = kBufferSize;
    bytes.remove_prefix(take);
    WriteBuffer();
  }
  if (bytes.empty()) return;
  std::memcpy(buffer_.data() + buffered_, bytes.data(), bytes.size());
  buffered_ += bytes.size();
}

void ConsoleStream::WriteBuffer() {
  if (buffered_ == 0) return;
  if (buffered_ == kBufferSize && uses_writer_thread_ && HandToWriterThread()) return;
  try {
    streams_.WriteStream(stream_, std::string_view(buffer_.data(), buffered_));
  } catch (const EOSError& error) {
    if (failure_ == 0) failure_ = StreamWriteFailureCode(error);
  }
  // The bytes of a buffer whose write failed are lost either way.
  buffered_ = 0;
}

bool ConsoleStream::HandToWriterThread() {
  if (!writer_) {
    try {
      writer_ = std::make_unique<StdoutWriterThread>(streams_, start_writer_);
    } catch (const std::system_error&) {
      uses_writer_thread_ = false;
      return false;
    }
  }
  writer_->Queue(buffer_, line_end_);
  buffered_ = 0;
  return true;
}

}  // namespace addkvqs
