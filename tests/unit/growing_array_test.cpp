#include "history/text/growing_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "history/listed/path_blocks.h"
#include "history/text/line_spans.h"

namespace addkvqs {
namespace {

// Every value stays as it was put through every growth of the room, and
// room made ahead is room the values then fill without another growth.
TEST(GrowingArray, KeepsEveryValueThroughGrowth) {
  GrowingArray<LineSpan> spans;
  const LineSpan* data_before = nullptr;
  for (std::uint32_t i = 0; i < 100000; ++i) {
    spans.ReserveMore(1);
    data_before = spans.Data();
    spans.PushBack({i, 2 * i});
    ASSERT_EQ(spans.Data(), data_before);
  }
  ASSERT_EQ(spans.Size(), 100000u);
  for (std::uint32_t i = 0; i < 100000; ++i) {
    ASSERT_EQ(spans[i].begin, i);
    ASSERT_EQ(spans[i].length, 2 * i);
  }
  spans.Clear();
  EXPECT_EQ(spans.Size(), 0u);
  const LineSpan* kept = spans.Data();
  spans.ReserveMore(1000);
  EXPECT_EQ(spans.Data(), kept);
}

// Paths of every length read back as they were added, whether they fill a
// block to its last unit, do not fit in what is left of it, or are longer
// than a block.
TEST(PathBlocks, EveryPathReadsBackWhereverItFalls) {
  PathBlocks blocks;
  std::vector<std::u16string> added;
  const auto add = [&](std::size_t length) {
    std::u16string path(length, u'a');
    for (std::size_t i = 0; i < length; ++i)
      path[i] = static_cast<char16_t>(u'a' + (added.size() + i) % 26);
    blocks.Add(path);
    added.push_back(path);
  };
  // An empty path first, three blocks' worth of short paths, then a path
  // that just fits what is left, one that no longer fits, a whole block, an
  // empty path, a path longer than a block and a short one after it.
  add(0);
  for (std::size_t k = 0; k < 3 * PathBlocks::kBlockUnits / 50; ++k) add(1 + k % 97);
  std::size_t units = 0;
  for (const std::u16string& path : added) units += path.size();
  add(PathBlocks::kBlockUnits - units % PathBlocks::kBlockUnits);
  add(20);
  add(PathBlocks::kBlockUnits - 10);
  add(PathBlocks::kBlockUnits);
  add(0);
  add(PathBlocks::kBlockUnits + 1000);
  add(30);
  ASSERT_EQ(blocks.Count(), added.size());
  for (std::size_t k = 0; k < added.size(); ++k) ASSERT_EQ(blocks.Path(k), added[k]) << k;
}

}  // namespace
}  // namespace addkvqs
