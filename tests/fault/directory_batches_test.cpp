// The listing of a large directory, whose batches are read ahead on a
// thread of their own: the scan must see exactly what one plain reading of
// the directory gives, in the same order, wherever it stops, and a failed
// read must end the listing right after the batches read before it.
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/native_names.h"
#include "platform/posix/system_calls.h"
#include "platform/system_platform.h"
#include "tests/fault/files.h"

namespace addkvqs::fault {
namespace {

// Names of 100 characters take about 120 bytes each in a batch: 9,000 of
// them fill several of the listing's 256 KiB batches.
constexpr int kFileCount = 9000;

std::string NameOf(int i) {
  std::string name = std::to_string(i) + ".kvq";
  return std::string(100 - name.size(), 'n') + name;
}

class LargeDirectory : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new ScratchRoot();
    for (int i = 0; i < kFileCount; ++i) WriteBytes(*root_ / NameOf(i), "");
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }

  // Every name as the C library's own reading of the directory gives it.
  static std::vector<std::string> PlainReading() {
    std::vector<std::string> names;
    DIR* directory = opendir(root_->Path().c_str());
    EXPECT_NE(directory, nullptr);
    while (const dirent* entry = readdir(directory)) names.emplace_back(entry->d_name);
    closedir(directory);
    return names;
  }

  // The names the platform's listing gives, at most `limit` of them; the
  // listing is dropped there, while it may still be reading ahead. A slow
  // caller pauses every thousand entries, so that the reading ahead fills
  // every batch it may before the caller is done with the one it looks at.
  static std::vector<std::string> Listed(std::size_t limit = SIZE_MAX, bool slow = false) {
    char program[] = "addkvqs";
    char* argv[] = {program, nullptr};
    SystemPlatform system(1, argv);
    const Platform platform = system.Roles();
    std::vector<std::string> names;
    std::unique_ptr<DirectoryListing> listing =
        platform.files.FindFiles(posix::FromNative(root_->Path() + "/*"));
    EXPECT_NE(listing, nullptr);
    DirectoryEntry entry;
    while (names.size() < limit && listing->Next(entry)) {
      names.push_back(posix::ToNative(entry.name));
      if (slow && names.size() % 1000 == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    return names;
  }

  static ScratchRoot* root_;
};

ScratchRoot* LargeDirectory::root_ = nullptr;

TEST_F(LargeDirectory, ListsEveryEntryOnceInTheOrderOfAPlainReading) {
  const std::vector<std::string> plain = PlainReading();
  ASSERT_EQ(plain.size(), kFileCount + 2u);
  EXPECT_EQ(Listed(), plain);
  EXPECT_EQ(Listed(SIZE_MAX, /*slow=*/true), plain);
}

TEST_F(LargeDirectory, StopsAnywhereWithTheEntriesBeforeAsAPlainReadingGivesThem) {
  const std::vector<std::string> plain = PlainReading();
  for (const std::size_t stop : {std::size_t{1}, std::size_t{2100}, std::size_t{2200},
                                 std::size_t{4400}, plain.size() - 1}) {
    SCOPED_TRACE(stop);
    EXPECT_EQ(Listed(stop), std::vector<std::string>(plain.begin(), plain.begin() + stop));
  }
}

// Fails the third read of the directory; counts the entries of the reads
// before it and every read asked for.
struct FailingThirdRead {
  static inline int reads = 0;
  static inline std::size_t entries_before = 0;
  static ssize_t Call(int descriptor, void* into, size_t size) {
    if (++reads == 3) {
      errno = EIO;
      return -1;
    }
    const ssize_t got = posix::RealCalls().getdents64(descriptor, into, size);
    for (ssize_t at = 0; at < got;) {
      at += reinterpret_cast<const dirent64*>(static_cast<const char*>(into) + at)->d_reclen;
      ++entries_before;
    }
    return got;
  }
};

TEST_F(LargeDirectory, AFailedReadEndsTheListingAfterTheBatchesReadBeforeIt) {
  const std::vector<std::string> plain = PlainReading();
  posix::Calls().getdents64 = &FailingThirdRead::Call;
  const std::vector<std::string> listed = Listed();
  posix::Calls().getdents64 = posix::RealCalls().getdents64;

  EXPECT_EQ(FailingThirdRead::reads, 3) << "no read may follow the failed one";
  ASSERT_GT(FailingThirdRead::entries_before, 0u);
  ASSERT_LT(FailingThirdRead::entries_before, plain.size());
  EXPECT_EQ(listed, std::vector<std::string>(plain.begin(),
                                             plain.begin() + FailingThirdRead::entries_before));
}

}  // namespace
}  // namespace addkvqs::fault
