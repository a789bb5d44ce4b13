#include "platform/posix/posix_platform.h"
#include "platform/posix/system_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/text.h"
#include "platform/posix/ansi_code_page.h"
#include "platform/posix/code_page_converter.h"
#include "platform/posix/descriptor_io.h"
#include "platform/posix/full_path.h"
#include "platform/posix/native_names.h"
#include "platform/system_platform.h"

namespace addkvqs {

std::unique_ptr<Platform> MakeSystemPlatform(int argc, char** argv) {
  return std::make_unique<posix::PosixPlatform>(argc, argv);
}

namespace posix {
namespace {

// A standard descriptor that is not open is taken by /dev/null, so that no
// file the run opens can receive console bytes; answers whether it was
// missing.
bool ReserveIfClosed(int descriptor) {
  if (Calls().fcntl(descriptor, F_GETFD, 0) != -1 || errno != EBADF) return false;
  const int placeholder = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (placeholder >= 0 && placeholder != descriptor) {
    dup2(placeholder, descriptor);
    close(placeholder);
  }
  return true;
}

bool SameDirectory(const char* a, const char* b) {
  struct stat first, second;
  return Calls().stat(a, &first) == 0 && Calls().stat(b, &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// $PWD where it names the directory we are in (it keeps the names the user
// took to get there), else the physical path.
std::u16string StartingDirectory() {
  const char* pwd = std::getenv("PWD");
  if (pwd != nullptr && pwd[0] == '/' && SameDirectory(pwd, ".")) {
    if (auto expanded = ExpandPath(u"/", FromNative(pwd) + u"/")) {
      return WithoutTrailingSeparator(std::move(*expanded));
    }
  }
  std::string buffer(4096, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr && errno == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  return WithoutTrailingSeparator(FromNative(buffer.c_str()) + u"/");
}

int DescriptorOf(StdStream stream) {
  return stream == StdStream::kOutput ? 1 : 2;
}

}  // namespace

std::u16string ErrnoText(int error) {
  const char* text = std::strerror(error);
  if (text == nullptr || std::strncmp(text, "Unknown error", 13) == 0) return {};
  return FromNative(text);
}

void ThrowErrno(int error) {
  throw MakeOSError(static_cast<ErrorCode>(error), ErrnoText(error));
}

PosixPlatform::PosixPlatform(int argc, char** argv)
    : ansi_code_page_(AnsiCodePageForLocale(LocaleFromEnvironment())) {
  ReserveIfClosed(0);
  output_missing_ = ReserveIfClosed(1);
  error_missing_ = ReserveIfClosed(2);
  // A closed pipe is a failed write, not the end of the process.
  std::signal(SIGPIPE, SIG_IGN);
  for (int i = 0; i < argc; ++i) arguments_.push_back(FromNative(argv[i]));
  current_directory_ = StartingDirectory();
}

CommandLineArguments PosixPlatform::Arguments() {
  return {std::nullopt, arguments_};
}

void PosixPlatform::ChangeDirectory(std::u16string_view path) {
  // The current directory is kept as the string it was set to, so that
  // `..` and links resolve the way the user wrote them.
  std::u16string full = ExpandFullPath(path).path;
  if (chdir(ToNative(full).c_str()) != 0) ThrowLastErrno();
  current_directory_ = WithoutTrailingSeparator(std::move(full));
}

void PosixPlatform::ExpandFullPathInto(std::u16string_view path, FullPath& full) {
  std::optional<std::u16string> expanded = ExpandPath(current_directory_, path);
  if (!expanded) ThrowErrno(EINVAL);
  full.path = std::move(*expanded);
  full.left_error = 0;
}

void PosixPlatform::LowerCase(std::u16string& text) {
  LowerCaseCodeUnits(text);
}

std::unique_ptr<CodePageConverter> PosixPlatform::OpenCodePage(std::uint32_t code_page) {
  std::unique_ptr<CodePageConverter> converter = OpenCodePageConverter(code_page);
  // EINVAL, as the system's own conversions answer for a code page they
  // do not know.
  if (!converter) ThrowErrno(EINVAL);
  return converter;
}

StreamInfo PosixPlatform::DescribeStream(StdStream stream) {
  if (stream == StdStream::kOutput ? output_missing_ : error_missing_) return {};
  struct stat status;
  if (Calls().fstat(DescriptorOf(stream), &status) != 0) return {};
  const StreamKind kind =
      S_ISCHR(status.st_mode) ? StreamKind::kCharacterDevice : StreamKind::kOther;
  return {kind, kCodePageUtf8};
}

FailureKind PosixPlatform::Classify(ErrorCode code) const {
  switch (code) {
    case ENOENT:
      return FailureKind::kFileNotFound;
    case EACCES:
    case EPERM:
      return FailureKind::kAccessDenied;
    default:
      return FailureKind::kOther;
  }
}

void PosixPlatform::WriteStream(StdStream stream, std::string_view bytes) {
  WriteFully(DescriptorOf(stream), bytes);
}

bool PosixPlatform::IsWow64() {
  // On POSIX the question is simply whether the kernel is a 64-bit one.
  struct utsname name;
  if (uname(&name) != 0) ThrowLastErrno();
  const std::string_view machine = name.machine;
  return machine.find("64") != std::string_view::npos || machine == "s390x" || machine == "alpha";
}

std::u16string PosixPlatform::ErrorText(ErrorCode code) {
  return ErrnoText(static_cast<int>(code));
}

}  // namespace posix
}  // namespace addkvqs
