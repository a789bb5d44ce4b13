#include "platform/posix/posix_std_streams.h"

#include <sys/stat.h>

#include "common/code_pages.h"
#include "platform/posix/descriptor_io.h"
#include "platform/posix/system_calls.h"

namespace addkvqs::posix {
namespace {

int DescriptorOf(StdStream stream) {
  return stream == StdStream::kOutput ? 1 : 2;
}

}  // namespace

StreamInfo PosixStdStreams::DescribeStream(StdStream stream) {
  if (stream == StdStream::kOutput ? output_missing_ : error_missing_) return {};
  struct stat status;
  if (Calls().fstat(DescriptorOf(stream), &status) != 0) return {};
  const StreamKind kind =
      S_ISCHR(status.st_mode) ? StreamKind::kCharacterDevice : StreamKind::kOther;
  return {kind, kCodePageUtf8};
}

void PosixStdStreams::WriteStream(StdStream stream, std::string_view bytes) {
  WriteFully(DescriptorOf(stream), bytes);
}

}  // namespace addkvqs::posix
