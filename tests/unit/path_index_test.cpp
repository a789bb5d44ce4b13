#include "history/path_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "tests/support/fake_platform.h"
#include "tests/support/show.h"

namespace addkvqs {
namespace {

using testing::Show;

// The hash of a path of ASCII taken with A to Z lowered on the way must be
// the hash of the lowered path, at every length and wherever a letter or
// another unit stands; a unit that is not ASCII gives no hash at all.
TEST(PathIndexHash, OfAsciiLoweredIsTheHashOfTheLoweredPath) {
  const std::u16string letters = u"/HOME/u/Data-@[`{Z.KVQ";
  for (std::size_t length = 0; length <= 40; ++length) {
    std::u16string path;
    for (std::size_t i = 0; i < length; ++i) path += letters[(i * 7) % letters.size()];
    std::u16string lowered;
    ASSERT_TRUE(AppendAsciiLowered(path, lowered));
    SCOPED_TRACE(Show(path));
    EXPECT_EQ(PathIndex::HashOfAsciiLowered(path), PathIndex::Hash(lowered));
    for (std::size_t at = 0; at < length; ++at) {
      for (const char16_t other : {char16_t{0x80}, char16_t{0x130}, char16_t{0xFFFF}}) {
        std::u16string with_other = path;
        with_other[at] = other;
        EXPECT_EQ(PathIndex::HashOfAsciiLowered(with_other), std::nullopt) << "at " << at;
      }
    }
  }
}

TEST(PathIndex, FindsEveryKeyAddedAndNoOther) {
  const std::vector<std::u16string> keys = {u"/a.kvq", u"/b.kvq", u"/a.kvq", u"", u"/data/c.kvq"};
  testing::FakePlatform platform;
  PathIndex index;
  EXPECT_FALSE(index.Contains(PathIndex::Hash(u"/a.kvq"), [](std::uint32_t) { return true; }));
  index.Reserve(keys.size());
  for (std::uint32_t k = 0; k < keys.size(); ++k) index.Add(PathIndex::Hash(keys[k]), k);
  const auto contains = [&](std::u16string_view path) {
    return index.Contains(PathIndex::Hash(path), [&](std::uint32_t k) { return keys[k] == path; });
  };
  for (const std::u16string& key : keys) EXPECT_TRUE(contains(key)) << Show(key);
  for (const std::u16string_view other : {u"/c.kvq", u"/A.kvq", u"/a.kvq ", u"/data"}) {
    EXPECT_FALSE(contains(other)) << Show(other);
  }
  EXPECT_EQ(keys[index.FirstTagMatch(PathIndex::Hash(u"/b.kvq"))], u"/b.kvq");
}

}  // namespace
}  // namespace addkvqs
