// The POSIX layer's files that are flushed once written, on a real
// directory: a long write goes out whole while its pages are started on
// their way to disk, and a file made without a name is seen by no one until
// its close names it, in place of what CreateAlways would have emptied and
// of nothing else.
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/errors.h"
#include "platform/posix/native_names.h"
#include "platform/posix/posix_platform.h"
#include "tests/fault/files.h"
#include "tests/fault/scratch.h"

namespace addkvqs::fault {
namespace {

// Bytes that differ from place to place, so that a piece out of place shows.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1103515245 + 12345;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

struct PosixFiles : ::testing::Test {
  std::u16string Path(const std::string& name) const { return posix::FromNative(root / name); }

  ScratchRoot root;
  char program[8] = "addkvqs";
  char* argv[2] = {program, nullptr};
  posix::PosixPlatform platform{1, argv};
};

// Longer than the writes whose pages are started on their way early.
constexpr std::size_t kLong = std::size_t{24} << 20;

TEST_F(PosixFiles, ALongWriteGoesOutWholeEitherWay) {
  const std::string bytes = Pattern(kLong);
  {
    const std::unique_ptr<File> file = platform.CreateAlways(Path("named"));
    ASSERT_EQ(file->Write(bytes.data(), bytes.size()), bytes.size());
    file->Close();
  }
  {
    const std::unique_ptr<UnnamedFile> file = platform.CreateUnnamed(Path("unnamed"));
    ASSERT_NE(file, nullptr) << "this file system makes no files without a name";
    ASSERT_EQ(file->Write(bytes.data(), bytes.size()), bytes.size());
    file->Flush();
    EXPECT_EQ(Inspect(root / "unnamed"), FileState::Absent());
    file->Close();
  }
  EXPECT_TRUE(Inspect(root / "named") == FileState::Regular(bytes));
  EXPECT_TRUE(Inspect(root / "unnamed") == FileState::Regular(bytes));
  EXPECT_EQ(ListNames(root.Path()), (std::vector<std::string>{"named", "unnamed"}));
}

TEST_F(PosixFiles, AnUnnamedFileTakesTheNameOnlyWhenClosed) {
  WriteBytes(root / "KVR.~ST", "left by an earlier run");
  {
    const std::unique_ptr<UnnamedFile> dropped = platform.CreateUnnamed(Path("KVR.~ST"));
    ASSERT_NE(dropped, nullptr);
    dropped->Write("dropped", 7);
    dropped->Flush();
  }
  EXPECT_EQ(Inspect(root / "KVR.~ST"), FileState::Regular("left by an earlier run"));
  const std::unique_ptr<UnnamedFile> file = platform.CreateUnnamed(Path("KVR.~ST"));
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
    const std::unique_ptr<UnnamedFile> file = platform.CreateUnnamed(Path("KVR.~ST"));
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

}  // namespace
}  // namespace addkvqs::fault
