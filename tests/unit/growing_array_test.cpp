#include "history/growing_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "history/line_spans.h"
#include "tests/support/fake_platform.h"

namespace addkvqs {
namespace {

// Records what is offered for large pages.
class LargePagesPlatform : public testing::FakePlatform {
 public:
  struct Offer {
    const void* block;
    std::size_t size;
  };
  void PreferLargePages(void* block, std::size_t size) override { offers.push_back({block, size}); }
  std::vector<Offer> offers;
};

// Every value stays as it was put through every growth of the room, and
// each new room is offered whole, before the values that needed it go in.
TEST(GrowingArray, KeepsEveryValueThroughGrowthAndOffersEachNewRoomWhole) {
  LargePagesPlatform platform;
  GrowingArray<LineSpan> spans;
  std::size_t offers_seen = 0;
  for (std::uint32_t i = 0; i < 100000; ++i) {
    spans.MakeRoomFor(1, platform);
    if (platform.offers.size() != offers_seen) {
      ASSERT_EQ(platform.offers.size(), offers_seen + 1);
      offers_seen = platform.offers.size();
      EXPECT_EQ(platform.offers.back().block, spans.Data());
      EXPECT_GT(platform.offers.back().size, spans.Size() * sizeof(LineSpan));
    }
    spans.PushBack({i, 2 * i});
  }
  ASSERT_EQ(spans.Size(), 100000u);
  for (std::uint32_t i = 0; i < 100000; ++i) {
    ASSERT_EQ(spans[i].begin, i);
    ASSERT_EQ(spans[i].length, 2 * i);
  }
  // The room doubles: a few offers, not one a value.
  EXPECT_GE(offers_seen, 5u);
  EXPECT_LE(offers_seen, 20u);
  spans.Clear();
  EXPECT_EQ(spans.Size(), 0u);
  spans.MakeRoomFor(1000, platform);
  EXPECT_EQ(platform.offers.size(), offers_seen);
}

}  // namespace
}  // namespace addkvqs
