#include "history/listed/path_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fake_system.h"
#include "tests/support/show.h"

namespace addkvqs {
namespace {

using testing::Show;

TEST(PathIndex, FindsEveryKeyAddedAndNoOther) {
  const std::vector<std::u16string> keys = {u"/a.kvq", u"/b.kvq", u"/a.kvq", u"", u"/data/c.kvq"};
  testing::FakeSystem platform;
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

// Every code unit counts, in the slot's bits and in the tag's: paths that
// differ in one unit anywhere, or in length alone, hash apart, and they
// spread over the slots of a table.
TEST(PathIndex, EveryUnitReachesTheSlotAndTheTag) {
  const std::u16string base =
      u"c:\\users\\someone\\data files\\kvq\\f0123456789_abcdefghijklmno.kvq";
  std::vector<std::u16string> paths;
  for (std::size_t n = 0; n <= base.size(); ++n) paths.push_back(base.substr(0, n));
  for (std::size_t i = 0; i < base.size(); ++i) {
    for (const char16_t other : {u'#', u'\u00e4', u'\u4e00', char16_t{0xD800}}) {
      std::u16string path = base;
      path[i] = other;
      paths.push_back(path);
    }
  }
  std::set<std::uint32_t> tags;
  constexpr std::size_t kSlots = 4096;
  std::vector<int> slot_load(kSlots);
  for (const std::u16string& path : paths) {
    const std::uint64_t hash = PathIndex::Hash(path);
    EXPECT_TRUE(tags.insert(static_cast<std::uint32_t>(hash >> 32)).second) << Show(path);
    ++slot_load[hash % kSlots];
  }
  // About 320 paths in 4,096 slots: a hash that left some bits of the slot
  // to a few units would pile them up.
  EXPECT_LE(*std::max_element(slot_load.begin(), slot_load.end()), 3);
}

}  // namespace
}  // namespace addkvqs
