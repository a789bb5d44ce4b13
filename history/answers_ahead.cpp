#include "history/answers_ahead.h"

#include <system_error>
#include <utility>

namespace addkvqs {

AnswersAhead::AnswersAhead(Work work, bool aside) : work_(std::move(work)) {
  if (!aside) return;
  try {
    thread_ = std::thread(&AnswersAhead::WorkHanded, this);
  } catch (const std::system_error&) {
    // Without a thread, Take works each batch out.
  }
}

AnswersAhead::~AnswersAhead() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool AnswersAhead::Add(std::u16string_view name) {
  if (filling_ < handed_seen_) {
    // The batch being filled went to be worked out: the name starts the
    // next, whose slot is free once the batch four before is taken.
    if (handed_seen_ - taking_ >= kBatches) return false;
    filling_ = handed_seen_;
    SlotOf(filling_).names.Clear();
  }
  Slot& slot = SlotOf(filling_);
  slot.names.Add(name);
  if (slot.names.Size() == kBatch) Hand(filling_ + 1);
  return true;
}

AnswersAhead::Taken AnswersAhead::Take() {
  // A batch that is not full yet is worked out as it is: no more names
  // come before its first is asked for.
  if (taking_ >= handed_seen_) Hand(taking_ + 1);
  AwaitWorked(taking_);
  Slot& slot = SlotOf(taking_);
  if (taken_in_batch_ >= slot.names.Size()) return {{}, AheadAnswer::kUnknown};
  const Taken taken{slot.names.Name(taken_in_batch_), slot.answers[taken_in_batch_]};
  if (++taken_in_batch_ == slot.names.Size()) {
    ++taking_;
    taken_in_batch_ = 0;
  }
  return taken;
}

void AnswersAhead::Drop() {
  if (thread_.joinable()) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return worked_ == handed_; });
    handed_ = 0;
    worked_ = 0;
  }
  filling_ = taking_ = taken_in_batch_ = handed_seen_ = worked_seen_ = 0;
  SlotOf(0).names.Clear();
}

void AnswersAhead::Hand(std::size_t count) {
  handed_seen_ = count;
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    handed_ = count;
  }
  changed_.notify_all();
}

void AnswersAhead::AwaitWorked(std::size_t batch) {
  if (batch < worked_seen_) return;
  if (!thread_.joinable()) {
    // Batches are taken in order, so this is the next one.
    WorkOut(SlotOf(batch));
    worked_seen_ = batch + 1;
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return worked_ > batch; });
  worked_seen_ = worked_;
}

void AnswersAhead::WorkOut(Slot& slot) {
  try {
    work_(slot.names, slot.answers.data());
  } catch (...) {
    // The asker then answers each question itself, and raises what that
    // raises at the question it belongs to.
    slot.answers.fill(AheadAnswer::kUnknown);
  }
}

void AnswersAhead::WorkHanded() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || worked_ < handed_; });
    if (stopping_) return;
    // The batch's slot is the asker's again only once it is worked out.
    const std::size_t batch = worked_;
    lock.unlock();
    WorkOut(SlotOf(batch));
    lock.lock();
    worked_ = batch + 1;
    changed_.notify_all();
  }
}

}  // namespace addkvqs
