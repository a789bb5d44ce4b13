// The merge with POSIX paths: `/` is the only separator, so a name holding
// a colon or a backslash is an ordinary file in the target directory, and
// the entry written for it matches it on the next run.
#include <gtest/gtest.h>

#include "app/run_report.h"
#include "history/merge.h"
#include "platform/posix/full_path.h"
#include "tests/support/fake_system.h"
#include "tests/support/show.h"

namespace addkvqs {
namespace {

using testing::FakeSystem;

struct PosixWorld {
  PosixWorld() : platform(kPosixPathStyle) {
    platform.files.expander = posix::ExpandPath;
    platform.files.current_directory = u"/work";
    platform.files.existing_directories = {u"/work", u"/d"};
    platform.files.listings[u"/d/*"] = {{u".", true}, {u"a:b.kvq", false}, {u"c\\d.kvq", false}};
  }
  // Console, reporter and counters are new for each call, so a second run knows the first only
  // through the files and recorded writes kept in `platform`.
  void Run(std::u16string_view target) {
    Console console(platform.streams, platform.text, platform.errors);
    ConsoleMergeReporter reporter(console);
    RunCounters counters;
    RunContext run{platform.files, platform.text, platform.errors, reporter, counters};
    AddKVQsToKVRHST(run, target);
  }
  FakeSystem platform;
};

TEST(PosixPathsMerge, NamesWithColonsAndBackslashesAreAppendedOnceAndMatchedAfterwards) {
  for (const std::u16string& target : std::vector<std::u16string>{u"/d", u"/d/"}) {
    SCOPED_TRACE(testing::Show(target));
    PosixWorld world;
    world.platform.files.files[u"/d/KVR.HST"] = "x\r\n";
    world.Run(target);
    EXPECT_EQ(world.platform.streams.Written(StdStream::kOutput),
              "Adding:   a:b.kvq\r\nAdding:   c\\d.kvq\r\n");
    EXPECT_EQ(world.platform.files.files[u"/d/KVR.HST"],
              "x\r\nzf=@/d/a:b.kvq\r\nzf=@/d/c\\d.kvq\r\n");
    EXPECT_EQ(world.platform.files.files[u"/d/KVR.HST.BAK"], "x\r\n");
    EXPECT_FALSE(world.platform.files.files.contains(u"/d/KVR.~ST"));

    // Recorded writes pile up across runs; without this the second check would still see the
    // `Adding:` lines.
    world.platform.streams.stream_writes.clear();
    world.Run(target);
    EXPECT_EQ(world.platform.streams.Written(StdStream::kOutput),
              "Skipping: a:b.kvq\r\nSkipping: c\\d.kvq\r\n");
  }
}

TEST(PosixPathsMerge, RelativeAndUntidyEntriesMatchByTheirExpansion) {
  PosixWorld world;
  // The first entry is relative and matches only when taken from `/d`, not from the current
  // directory `/work`. In the second, `./`, `sub/..` and the doubled slash fall away and the
  // trailing stop and blank do not count, which leaves `/d/c\d.kvq`.
  world.platform.files.files[u"/d/KVR.HST"] = "zf=@a:b.kvq\r\nzf=@/d/./sub/..//c\\d.kvq. \r\n";
  world.Run(u"/d");
  EXPECT_EQ(world.platform.streams.Written(StdStream::kOutput),
            "Skipping: a:b.kvq\r\nSkipping: c\\d.kvq\r\n");
  // With nothing to add, neither a new history nor a backup is created.
  EXPECT_TRUE(world.platform.files.created.empty());
}

}  // namespace
}  // namespace addkvqs
