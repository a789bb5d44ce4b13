// The POSIX layer's files on a real directory: a file made without a name
// is seen by no one until its close names it, in place of what the create
// of a named one would have removed and of nothing else, and the named one
// is always a new file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/errors.h"
#include "platform/posix/native_names.h"
#include "platform/system_platform.h"
#include "tests/fault/files.h"
#include "tests/fault/scratch.h"

namespace addkvqs::fault {
namespace {

struct PosixFiles : ::testing::Test {
  std::u16string Path(const std::string& name) const { return posix::FromNative(root / name); }

  ScratchRoot root;
  char program[8] = "addkvqs";
  char* argv[2] = {program, nullptr};
  SystemPlatform system{1, argv};
  const Platform platform = system.Roles();
};

TEST_F(PosixFiles, AnUnnamedFileTakesTheNameOnlyWhenClosed) {
  WriteBytes(root / "KVR.~ST", "left by an earlier run");
  {
    const std::unique_ptr<UnnamedFile> dropped = platform.files.CreateUnnamed(Path("KVR.~ST"));
    ASSERT_NE(dropped, nullptr);
    dropped->Write("dropped", 7);
    dropped->Flush();
  }
  EXPECT_EQ(Inspect(root / "KVR.~ST"), FileState::Regular("left by an earlier run"));
  const std::unique_ptr<UnnamedFile> file = platform.files.CreateUnnamed(Path("KVR.~ST"));
  ASSERT_NE(file, nullptr);
  file->Write("new", 3);
  file->Flush();
  EXPECT_EQ(Inspect(root / "KVR.~ST"), FileState::Regular("left by an earlier run"));
  file->Close();
  EXPECT_EQ(Inspect(root / "KVR.~ST"), FileState::Regular("new"));
  EXPECT_EQ(ListNames(root.Path()), std::vector<std::string>{"KVR.~ST"});
}

struct InTheWay {
  const char* what;
  void (*plant)(const ScratchRoot& root);
  int error;
  FileState left;
};

// What CreateAlways refuses to empty, the close refuses to remove; the
// thing in the way stays as it was, and so does what it points to.
TEST_F(PosixFiles, AnUnnamedFileIsNotNamedInPlaceOfWhatTheCreateRefuses) {
  const InTheWay cases[] = {
      {"a link to another file", [](const ScratchRoot& r) { MakeSymlink("victim", r / "KVR.~ST"); },
       ELOOP, FileState::Symlink("victim")},
      {"another name of a file",
       [](const ScratchRoot& r) { MakeHardLink(r / "victim", r / "KVR.~ST"); }, EMLINK,
       FileState::Regular("victim bytes")},
      {"a directory", [](const ScratchRoot& r) { MakeDirectory(r / "KVR.~ST"); }, EISDIR,
       FileState::Directory()},
  };
  for (const InTheWay& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveTree(root / "KVR.~ST");
    WriteBytes(root / "victim", "victim bytes");
    c.plant(root);
    const std::unique_ptr<UnnamedFile> file = platform.files.CreateUnnamed(Path("KVR.~ST"));
    ASSERT_NE(file, nullptr);
    file->Write("new", 3);
    file->Flush();
    int error = 0;
    try {
      file->Close();
    } catch (const EOSError& raised) {
      error = static_cast<int>(raised.Code());
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(Inspect(root / "KVR.~ST"), c.left);
    EXPECT_EQ(Inspect(root / "victim"), FileState::Regular("victim bytes"));
  }
}

// A temporary file left by an earlier run, or still being written by
// another run, is removed, not opened and emptied: what the other side
// writes to it later never reaches the new file, which takes the
// history's place.
TEST_F(PosixFiles, TheCreatedFileIsANewOneNotALeftoverEmptied) {
  WriteBytes(root / "KVR.~ST", "left by an earlier run");
  const int held = ::open((root / "KVR.~ST").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const std::unique_ptr<File> file = platform.files.CreateAlways(Path("KVR.~ST"));
  file->Write("new", 3);
  file->Close();
  ASSERT_EQ(::pwrite(held, "late", 4, 0), 4);
  ::close(held);
  EXPECT_EQ(Inspect(root / "KVR.~ST"), FileState::Regular("new"));
  EXPECT_EQ(ListNames(root.Path()), std::vector<std::string>{"KVR.~ST"});
}

// A history file that another program removed before the replacement is
// no reason to lose the backup of an earlier run: the replacement fails
// before it touches anything.
TEST_F(PosixFiles, AReplacementWithoutAHistoryKeepsTheOlderBackup) {
  WriteBytes(root / "KVR.HST.BAK", "an earlier run's backup");
  const std::unique_ptr<File> file = platform.files.CreateAlways(Path("KVR.~ST"));
  file->Write("new", 3);
  file->Close();
  int error = 0;
  try {
    platform.files.ReplaceWithBackup(Path("KVR.HST"), Path("KVR.~ST"), Path("KVR.HST.BAK"), [] {});
  } catch (const EOSError& raised) {
    error = static_cast<int>(raised.Code());
  }
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(Inspect(root / "KVR.HST.BAK"), FileState::Regular("an earlier run's backup"));
  EXPECT_EQ(Inspect(root / "KVR.~ST"), FileState::Regular("new"));
  EXPECT_EQ(ListNames(root.Path()), (std::vector<std::string>{"KVR.HST.BAK", "KVR.~ST"}));
}

}  // namespace
}  // namespace addkvqs::fault
