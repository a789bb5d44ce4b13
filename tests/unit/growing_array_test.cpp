#include "history/growing_array.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "history/line_spans.h"

namespace addkvqs {
namespace {

// Every value stays as it was put through every growth of the room, and
// room made ahead is room the values then fill without another growth.
TEST(GrowingArray, KeepsEveryValueThroughGrowth) {
  GrowingArray<LineSpan> spans;
  const LineSpan* data_before = nullptr;
  for (std::uint32_t i = 0; i < 100000; ++i) {
    spans.MakeRoomFor(1);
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
  spans.MakeRoomFor(1000);
  EXPECT_EQ(spans.Data(), kept);
}

}  // namespace
}  // namespace addkvqs
