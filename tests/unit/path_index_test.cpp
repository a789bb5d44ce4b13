#include "history/path_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_platform.h"
#include "tests/support/show.h"

namespace addkvqs {
namespace {

using testing::Show;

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
