// Answers about names that a scan reads ahead, worked out a batch at a time
// before they are asked for: on a thread of their own where one starts,
// else on the asking thread when a batch's first answer is taken. Either
// way the look-ups of a batch run together, so that their misses in a
// large table overlap instead of following one another, and with a thread
// the scan's own thread only takes the answers in order.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "history/unit_text.h"

namespace addkvqs {

enum class AheadAnswer : std::uint8_t {
  kUnknown,  // the asker answers the question itself
  kYes,
  kNo,
};

// The names of one batch, laid end to end.
class NameBatch {
 public:
  std::size_t Size() const { return ends_.size(); }
  std::u16string_view Name(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return units_.View().substr(begin, ends_[i] - begin);
  }
  void Add(std::u16string_view name) {
    units_.Append(name);
    ends_.push_back(units_.Size());
  }
  void Clear() {
    units_.Clear();
    ends_.clear();
  }

 private:
  UnitText units_;
  std::vector<std::size_t> ends_;
};

// Aligned as its lines are, so that nothing else shares its last.
class alignas(64) AnswersAhead {
 public:
  static constexpr std::size_t kBatch = 256;
  // Works out an answer for every name of the batch, in order. It runs on
  // one thread at a time, and what it raises counts as kUnknown for all.
  using Work = std::function<void(const NameBatch& names, AheadAnswer* answers)>;

  // With `aside`, starts the thread; without, or where none starts, the
  // batches are worked out by Take.
  AnswersAhead(Work work, bool aside);
  // Stops the thread once it is done with its batch.
  ~AnswersAhead();
  AnswersAhead(const AnswersAhead&) = delete;
  AnswersAhead& operator=(const AnswersAhead&) = delete;

  // Takes the next name to answer; false, with nothing taken, where too
  // many wait to be asked for.
  bool Add(std::u16string_view name);
  // The oldest name added and not taken yet, with its answer; waits until
  // its batch is worked out. Only for a name that was added.
  struct Taken {
    std::u16string_view name;  // valid until the next call
    AheadAnswer answer;
  };
  Taken Take();
  // Forgets every name added and not taken yet.
  void Drop();

 private:
  static constexpr std::size_t kBatches = 4;
  // What the asker writes and what the thread writes lie on cache lines
  // of their own: sharing one would make each write of either wait for
  // the other's core.
  struct Slot {
    alignas(64) NameBatch names;
    alignas(64) std::array<AheadAnswer, kBatch> answers;
  };
  Slot& SlotOf(std::size_t batch) { return slots_[batch % kBatches]; }
  // Hands the batches below `count` over to be worked out.
  void Hand(std::size_t count);
  // Waits until batch `batch` is worked out, or works it out here.
  void AwaitWorked(std::size_t batch);
  void WorkOut(Slot& slot);
  void WorkHanded();

  const Work work_;
  // Batches are numbered from 0 in the order filled; batch n lies in slot
  // n % kBatches. The asker's own: the batch being filled, the batch being
  // taken and how many of its answers are, and what it last handed.
  alignas(64) std::size_t filling_ = 0;
  std::size_t taking_ = 0;
  std::size_t taken_in_batch_ = 0;
  std::size_t handed_seen_ = 0;
  std::size_t worked_seen_ = 0;
  std::array<Slot, kBatches> slots_;
  // Guarded by `mutex_`: the batches below `handed_` may be worked out, the
  // ones below `worked_` are.
  alignas(64) std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t handed_ = 0;
  std::size_t worked_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace addkvqs
