// The POSIX layer on a real directory: every call that fails raises EOSError
// with the errno of the system call, and leaves the platform as it was, so
// that a caller which takes the failure as an answer can go on.
#include <cerrno>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/errors.h"
#include "platform/posix/native_names.h"
#include "platform/posix/system_calls.h"
#include "platform/system_platform.h"
#include "tests/fault/files.h"

namespace addkvqs::fault {
namespace {

struct PosixFailures : ::testing::Test {
  std::u16string Path(const std::string& name) const { return posix::FromNative(root / name); }

  ScratchRoot root;
  char program[8] = "addkvqs";
  char* argv[2] = {program, nullptr};
  SystemPlatform system{1, argv};
  const Platform platform = system.Roles();
};

// The code the call raised, or -1 where it raised nothing.
int RaisedCode(const std::function<void()>& call) {
  try {
    call();
  } catch (const EOSError& error) {
    return static_cast<int>(error.Code());
  }
  return -1;
}

struct FailingCall {
  const char* what;
  std::function<void(PosixFailures&)> call;
  int error;
};

TEST_F(PosixFailures, EachFailedCallRaisesItsErrno) {
  MakeDirectory(root / "here");
  WriteBytes(root / "file", "bytes");
  const FailingCall cases[] = {
      {"switch to a missing directory",
       [](PosixFailures& t) { t.platform.files.ChangeDirectory(t.Path("missing")); }, ENOENT},
      {"switch to a file",
       [](PosixFailures& t) { t.platform.files.ChangeDirectory(t.Path("file")); }, ENOTDIR},
      {"expansion of the empty path",
       [](PosixFailures& t) { ExpandFullPath(t.platform.files, u""); }, EINVAL},
      {"listing of a missing directory",
       [](PosixFailures& t) { t.platform.files.FindFiles(t.Path("missing/*")); }, ENOENT},
      {"listing of a file", [](PosixFailures& t) { t.platform.files.FindFiles(t.Path("file/*")); },
       ENOTDIR},
      {"a code page without a converter", [](PosixFailures& t) { t.platform.text.OpenCodePage(1); },
       EINVAL},
      {"an unnamed file in a missing directory",
       [](PosixFailures& t) { t.platform.files.CreateUnnamed(t.Path("missing/KVR.~ST")); }, ENOENT},
  };
  for (const FailingCall& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string before = platform.files.CurrentDirectory();
    EXPECT_EQ(RaisedCode([&] { c.call(*this); }), c.error);
    EXPECT_EQ(platform.files.CurrentDirectory(), before);
  }
  // The same calls go through where the system lets them.
  EXPECT_EQ(RaisedCode([&] { platform.files.ChangeDirectory(Path("here")); }), -1);
  EXPECT_EQ(platform.files.CurrentDirectory(), Path("here"));
  EXPECT_EQ(RaisedCode([&] { platform.files.FindFiles(Path("here/*")); }), -1);
}

// A write that the system refuses raises its errno; one that it takes in
// part answers the bytes it took.
TEST_F(PosixFailures, AFileWriteRaisesWhatTheSystemRefusedItWith) {
  const std::unique_ptr<File> file = platform.files.CreateAlways(Path("written"));
  posix::SystemCalls& calls = posix::Calls();
  const posix::SystemCalls saved = calls;
  calls.write = [](int, const void*, size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  const int refused = RaisedCode([&] { file->Write("abc", 3); });
  calls.write = [](int descriptor, const void* from, size_t) {
    return posix::RealCalls().write(descriptor, from, 1);
  };
  std::size_t taken = 0;
  const int partial = RaisedCode([&] { taken = file->Write("abc", 3); });
  calls = saved;
  EXPECT_EQ(refused, ENOSPC);
  EXPECT_EQ(partial, -1);
  EXPECT_EQ(taken, 1u);
  file->Close();
  EXPECT_EQ(Inspect(root / "written"), FileState::Regular("a"));
}

}  // namespace
}  // namespace addkvqs::fault
