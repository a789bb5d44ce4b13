/*
 * Checks a queue that takes names, has a callback answer them in batches and hands the answers
 * back in the order of the names. Tests put names in with Add and read results with Take; the
 * callback Answer and the helper Expected share one rule, even is yes and odd is no, so a
 * misplaced answer shows. The cases cover order, the limit on waiting batches, part-filled
 * batches, Drop and a callback that throws. Each runs with the work on a second thread and on the
 * asking one.
 */
#include "history/answers_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace addkvqs {
namespace {

constexpr std::size_t kBatch = AnswersAhead::kBatch;

std::u16string NameOf(std::size_t n) {
  std::u16string name;
  for (const char c : std::to_string(n)) name += static_cast<char16_t>(c);
  return name;
}

// Yes for a name ending in an even digit; a batch holding "raise" raises.
void Answer(const NameBatch& names, AheadAnswer* answers) {
  for (std::size_t i = 0; i < names.Size(); ++i) {
    const std::u16string_view name = names.Name(i);
    if (name == u"raise") throw std::runtime_error("raised");
    answers[i] = (name.back() - u'0') % 2 == 0 ? AheadAnswer::kYes : AheadAnswer::kNo;
  }
}

AheadAnswer Expected(std::size_t n) {
  return n % 2 == 0 ? AheadAnswer::kYes : AheadAnswer::kNo;
}

// Takes the answers for the names of `first` to `end` and checks each.
void ExpectAnswersFor(AnswersAhead& ahead, std::size_t first, std::size_t end) {
  for (std::size_t n = first; n < end; ++n) {
    const AnswersAhead::Taken answer = ahead.Take();
    ASSERT_EQ(answer.name, NameOf(n));
    ASSERT_EQ(answer.answer, Expected(n)) << n;
  }
}

// Every case runs with the thread and without it.
class AnswersAheadTest : public ::testing::TestWithParam<bool> {};

TEST_P(AnswersAheadTest, AnswersComeInTheOrderOfTheNamesAcrossManyBatches) {
  AnswersAhead ahead(Answer, GetParam());
  // Kept two batches ahead of the asking, as the scan keeps them.
  const std::size_t total = 10 * kBatch + 17;
  std::size_t added = 0;
  for (std::size_t taken = 0; taken < total; ++taken) {
    // Tops the queue up to two batches past what was taken, well under the four at which Add
    // refuses.
    for (; added < total && added < taken + 2 * kBatch; ++added) {
      ASSERT_TRUE(ahead.Add(NameOf(added))) << added;
    }
    ExpectAnswersFor(ahead, taken, taken + 1);
  }
}

TEST_P(AnswersAheadTest, NamesBeyondFourBatchesWaitingAreRefusedUntilOneIsTaken) {
  AnswersAhead ahead(Answer, GetParam());
  for (std::size_t n = 0; n < 4 * kBatch; ++n) ASSERT_TRUE(ahead.Add(NameOf(n)));
  EXPECT_FALSE(ahead.Add(u"refused"));
  // The first batch is free again only once all of it is taken.
  for (std::size_t n = 0; n + 1 < kBatch; ++n) ahead.Take();
  EXPECT_FALSE(ahead.Add(u"refused"));
  EXPECT_EQ(ahead.Take().name, NameOf(kBatch - 1));
  EXPECT_TRUE(ahead.Add(NameOf(4 * kBatch)));
  // The run goes straight on to name 4 * kBatch, which shows that the refused names left nothing
  // behind.
  ExpectAnswersFor(ahead, kBatch, 4 * kBatch + 1);
}

TEST_P(AnswersAheadTest, ABatchAskedForBeforeItIsFullIsAnsweredAsItIsAndLaterNamesStartAnother) {
  AnswersAhead ahead(Answer, GetParam());
  ASSERT_TRUE(ahead.Add(u"1"));
  ASSERT_TRUE(ahead.Add(u"2"));
  // This Take closes the batch at two names. The 4 added next goes into a new batch, yet comes out
  // only after the 2 still waiting.
  EXPECT_EQ(ahead.Take().answer, AheadAnswer::kNo);
  ASSERT_TRUE(ahead.Add(u"4"));
  EXPECT_EQ(ahead.Take().name, u"2");
  const AnswersAhead::Taken last = ahead.Take();
  EXPECT_EQ(last.name, u"4");
  EXPECT_EQ(last.answer, AheadAnswer::kYes);
}

TEST_P(AnswersAheadTest, DroppedNamesAreForgottenAndTheNextOnesAnswered) {
  AnswersAhead ahead(Answer, GetParam());
  // Leaves one full batch and five names of another, so Drop has to clear both kinds. The first
  // answer afterwards must be for name 100.
  for (std::size_t n = 0; n < kBatch + 5; ++n) ASSERT_TRUE(ahead.Add(NameOf(n)));
  ahead.Take();
  ahead.Drop();
  for (std::size_t n = 100; n < 100 + 2 * kBatch; ++n) ASSERT_TRUE(ahead.Add(NameOf(n)));
  ExpectAnswersFor(ahead, 100, 100 + 2 * kBatch);
}

TEST_P(AnswersAheadTest, ABatchWhoseWorkRaisesIsUnknownThroughoutAndTheNextIsAnswered) {
  AnswersAhead ahead(Answer, GetParam());
  ASSERT_TRUE(ahead.Add(u"2"));
  // Adds kBatch - 2 names, so that with the 2 before and "raise" after them the batch is exactly
  // full. As "raise" is last, the answers already written for the earlier names must be discarded
  // too.
  for (std::size_t n = 1; n + 1 < kBatch; ++n) ASSERT_TRUE(ahead.Add(NameOf(n)));
  ASSERT_TRUE(ahead.Add(u"raise"));
  ASSERT_TRUE(ahead.Add(u"2"));
  for (std::size_t n = 0; n < kBatch; ++n) {
    ASSERT_EQ(ahead.Take().answer, AheadAnswer::kUnknown) << n;
  }
  EXPECT_EQ(ahead.Take().answer, AheadAnswer::kYes);
}

TEST_P(AnswersAheadTest, TheWorkRunsAsideOnlyWhereAsked) {
  const std::thread::id asker = std::this_thread::get_id();
  // Atomic because the callback may run on another thread. Both flags are declared before the
  // queue whose callback refers to them, so they are destroyed after it.
  std::atomic<bool> aside_seen{false};
  std::atomic<bool> here_seen{false};
  AnswersAhead ahead(
      [&](const NameBatch& names, AheadAnswer* answers) {
        (std::this_thread::get_id() == asker ? here_seen : aside_seen) = true;
        Answer(names, answers);
      },
      GetParam());
  for (std::size_t n = 0; n < 3 * kBatch; ++n) ASSERT_TRUE(ahead.Add(NameOf(n)));
  for (std::size_t n = 0; n < 3 * kBatch; ++n) ahead.Take();
  // Both flags are checked, so with the thread in use not one batch may be answered on the asking
  // thread, and without it none elsewhere.
  EXPECT_EQ(aside_seen.load(), GetParam());
  EXPECT_EQ(here_seen.load(), !GetParam());
}

// Bool() supplies false and true, and the function turns each into a readable ending for the test
// name.
INSTANTIATE_TEST_SUITE_P(Ways, AnswersAheadTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Aside" : "OnTheAskingThread";
                         });

}  // namespace
}  // namespace addkvqs
