// Console lines: every line the tool prints is put together from text pieces
// and numbers on one of the two standard streams and then ended with CR LF.
// Each stream opens at its first use, fixes its code page then, and buffers
// 128 bytes; a failure shows when the line ends, or, for standard output on
// a file or a pipe where the streams let its full buffers be written by a
// thread of their own, when the stream next looks: at a later line's end or
// when it is waited on. Nothing else tells the two apart.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/stdout_writer_thread.h"
#include "platform/std_streams.h"
#include "platform/system_errors.h"
#include "platform/text_services.h"

namespace addkvqs {

class ConsoleStream {
 public:
  static constexpr std::size_t kBufferSize = StdoutWriterThread::kBufferSize;

  // The text services convert its text; the system errors tell what a
  // failed write means. `start_writer` starts the writer thread of standard
  // output on a file or a pipe; tests hand in one that cannot start any.
  ConsoleStream(StdStreams& streams, TextServices& text, SystemErrors& errors, StdStream stream,
                StdoutWriterThread::ThreadStarter start_writer = StdoutWriterThread::StartThread)
      : streams_(streams),
        text_(text),
        errors_(errors),
        stream_(stream),
        start_writer_(std::move(start_writer)) {}
  ConsoleStream(const ConsoleStream&) = delete;
  ConsoleStream& operator=(const ConsoleStream&) = delete;

  ConsoleStream& Put(std::u16string_view text);
  // Text of ASCII characters only, as the tool's own fixed words are.
  ConsoleStream& Put(std::string_view ascii);
  ConsoleStream& Put(std::int64_t number);
  // Ends the line; raises EInOutError when the stream failed on it, and
  // EEncodingError "Invalid code page" when its text cannot be converted.
  void EndLine();
  // Returns once every line ended so far has gone out as far as the buffer
  // lets it; raises what writing one of them raised, as it would have
  // raised when that line ended, and the buffer then holds what it held
  // then. Without a writer thread it returns at once.
  void WaitUntilWritten();
  // Writes out what is left in the buffer; a failure is not reported.
  void FlushUnreported() noexcept;

 private:
  void OpenOnFirstUse();
  // Whether the code page writes every ASCII character as its own byte,
  // so that ASCII text can go into the buffer without a conversion.
  bool CodePageKeepsAscii() const;
  // Adds the text to the line's start where it is all ASCII; false, with
  // nothing added, where it is not.
  bool PutAscii(std::u16string_view text);
  // Room for `size` more bytes of the line's ASCII start, where they go.
  char* AsciiSpaceFor(std::size_t size);
  std::string_view AsciiStart() const {
    return std::string_view(ascii_bytes_.data(), ascii_length_);
  }
  void PutBytes(std::string_view bytes);
  void WriteBuffer();
  // Hands the full buffer to the writer thread, started at the first one;
  // false where no thread can be started, and then the stream writes its
  // buffers itself from then on.
  bool HandToWriterThread();
  // Stops the writer thread after its failure and puts the buffer back as
  // it stood when the failed line ended: what followed was never filled.
  void RewindToFailedLine(const StdoutWriterThread::Outcome& outcome);

  StdStreams& streams_;
  TextServices& text_;
  SystemErrors& errors_;
  StdStream stream_;
  bool opened_ = false;
  StreamKind kind_ = StreamKind::kMissing;
  // Opened with the stream; none where the stream is missing or the system
  // cannot convert with its code page.
  std::unique_ptr<CodePageConverter> converter_;
  bool keeps_ascii_ = false;
  // The line's pieces of plain ASCII up to its first other piece, as the
  // first `ascii_length_` bytes of `ascii_bytes_`, and the rest of the line
  // from there, converted as a whole when the line ends.
  std::string ascii_bytes_;
  std::size_t ascii_length_ = 0;
  std::u16string line_;
  StdoutWriterThread::Buffer buffer_;
  std::size_t buffered_ = 0;
  ErrorCode failure_ = 0;  // the code of the first failed write since the last line end
  // Full buffers go to `writer_` where the streams let them; the bytes
  // put into the buffer are counted, so that each buffer handed over knows
  // where the line that filled it ends.
  bool uses_writer_thread_ = false;
  StdoutWriterThread::ThreadStarter start_writer_;
  std::unique_ptr<StdoutWriterThread> writer_;
  std::uint64_t bytes_put_ = 0;
  std::uint64_t line_end_ = 0;
};

// The two standard streams of a run.
class Console {
 public:
  Console(StdStreams& streams, TextServices& text, SystemErrors& errors,
          StdoutWriterThread::ThreadStarter start_writer = StdoutWriterThread::StartThread)
      : output_(streams, text, errors, StdStream::kOutput, std::move(start_writer)),
        error_(streams, text, errors, StdStream::kError) {}

  ConsoleStream& Output() { return output_; }
  ConsoleStream& Error() { return error_; }
  // At the end of the program: standard output's rest before standard
  // error's, failures unreported.
  void FlushAtExit() noexcept {
    output_.FlushUnreported();
    error_.FlushUnreported();
  }

 private:
  ConsoleStream output_;
  ConsoleStream error_;
};

}  // namespace addkvqs
