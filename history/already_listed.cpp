#include "history/already_listed.h"

#include <stdexcept>

#include "common/error_messages.h"
#include "common/text.h"
#include "history/history_entry.h"
#include "history/line_keys.h"
#include "history/path_rules.h"

namespace addkvqs {
namespace {

// Whether the platform lowers A to Z to a to z and leaves every other ASCII
// unit as it is. Lower-casing goes unit by unit, so then any text of ASCII
// can be lowered, hashed and compared here in one pass, with the same
// answers as the platform's.
bool LowersAsciiLettersOnly(Platform& platform) {
  std::u16string ascii(0x80, u'\0');
  std::u16string lowered(0x80, u'\0');
  for (std::size_t c = 0; c < 0x80; ++c) {
    ascii[c] = static_cast<char16_t>(c);
    lowered[c] = AsciiLower(static_cast<char16_t>(c));
  }
  platform.LowerCase(ascii);
  return ascii == lowered;
}

}  // namespace

void AlreadyListedFilter::IndexHistoryOnFirstUse() {
  if (indexed_) return;
  indexed_ = true;
  lowers_ascii_letters_only_ = LowersAsciiLettersOnly(run_.platform);
  line_count_ = history_.LineCount();
  // Keys count lines and expanded paths, one of each at most a line.
  if (line_count_ >= PathIndex::kNoKey / 2) throw std::length_error("too many history lines");
  index_.Reserve(line_count_, run_.platform);
  // The slots of a table larger than the cache are far apart: keys go in a
  // batch at a time, each slot asked for well before it is written.
  constexpr std::size_t kBatch = 16;
  std::uint64_t hashes[kBatch];
  std::uint32_t keys[kBatch];
  std::size_t pending = 0;
  const auto add_pending = [&] {
    for (std::size_t k = 0; k < pending; ++k) index_.Add(hashes[k], keys[k]);
    pending = 0;
  };
  const LineKeys line_keys = WorkOutLineKeys(history_, run_.platform, lowers_ascii_letters_only_,
                                             LineKeyThreads(line_count_));
  // The expanded paths that are not their lines' own, in line order.
  expanded_.MakeRoomFor(line_keys.expanded.size(), run_.platform);
  expanded_.Append(line_keys.expanded);
  for (std::size_t i = 0; i < line_count_; ++i) {
    const LineKeyKind kind = line_keys.kinds[i];
    if (kind == LineKeyKind::kNoEntry) continue;
    hashes[pending] = line_keys.hashes[i];
    keys[pending] = static_cast<std::uint32_t>(i);
    if (kind == LineKeyKind::kExpanded) {
      expanded_ends_.PushBack(line_keys.expanded_ends[expanded_ends_.Size()], run_.platform);
      keys[pending] = static_cast<std::uint32_t>(line_count_ + expanded_ends_.Size() - 1);
    }
    index_.Prefetch(hashes[pending]);
    if (++pending == kBatch) add_pending();
  }
  add_pending();
}

bool AlreadyListedFilter::KeyIs(std::uint32_t key, std::u16string_view candidate,
                                Scratch& scratch) const {
  if (key >= line_count_) {
    const std::size_t n = key - line_count_;
    const std::size_t begin = n == 0 ? 0 : expanded_ends_[n - 1];
    return SameUnits(expanded_.View().substr(begin, expanded_ends_[n] - begin), candidate);
  }
  const std::u16string_view path = EntryPath(history_.Line(key, scratch.line));
  // Lower-casing keeps the length, and most entries are written in lower
  // case already.
  if (path.size() != candidate.size()) return false;
  if (SameUnits(path, candidate)) return true;
  if (lowers_ascii_letters_only_ && IsAscii(path)) return AsciiLoweredEquals(path, candidate);
  scratch.lowered.assign(path);
  run_.platform.LowerCase(scratch.lowered);
  return SameUnits(scratch.lowered, candidate);
}

void AlreadyListedFilter::MakeCandidate(std::u16string_view directory, std::u16string_view name) {
  const PathStyle& style = run_.platform.Style();
  if (!JoinsAfterFirstPart(style, directory, name)) {
    JoinPathInto(style, directory, name, JoinCheck::kValidating, candidate_);
    IndexHistoryOnFirstUse();
    run_.platform.LowerCase(candidate_);
    return;
  }
  // The joined path as JoinPathInto makes it, with its checks; the directory
  // part is the same for every file, so it is checked and lower-cased once.
  // Lower-casing goes unit by unit, so the parts may be lower-cased apart.
  if (!directory_checked_ || !SameUnits(directory, directory_)) {
    if (HasInvalidPathCharacter(directory)) throw InvalidCharactersInPath();
    directory_.assign(directory);
    directory_checked_ = true;
    FirstPartWithSeparatorInto(style, directory, lowered_directory_part_);
    run_.platform.LowerCase(lowered_directory_part_);
  }
  if (HasInvalidPathCharacter(name)) throw InvalidCharactersInPath();
  IndexHistoryOnFirstUse();
  candidate_.clear();
  JoinLoweredName(lowered_directory_part_, name, candidate_, scratch_);
}

void AlreadyListedFilter::JoinLoweredName(std::u16string_view lowered_part,
                                          std::u16string_view name, std::u16string& candidate,
                                          Scratch& scratch) const {
  candidate += lowered_part;
  if (lowers_ascii_letters_only_ && AppendAsciiLowered(name, candidate)) return;
  scratch.lowered.assign(name);
  run_.platform.LowerCase(scratch.lowered);
  candidate += scratch.lowered;
}

void AlreadyListedFilter::AnswerBatch(const NameBatch& names, AheadAnswer* answers,
                                      BatchScratch& scratch) const {
  // Appended lines may move the loaded text's block, but not while it is
  // held here.
  const auto hold = history_.HoldLoadedText();
  const PathStyle& style = run_.platform.Style();
  const std::size_t count = names.Size();
  std::u16string& candidates = scratch.candidates;
  candidates.clear();
  // Each step asks the cache for what the next step of every name reads.
  for (std::size_t i = 0; i < count; ++i) {
    const std::u16string_view name = names.Name(i);
    answers[i] = AheadAnswer::kUnknown;
    if (JoinsAfterFirstPart(style, ahead_directory_, name) && !HasInvalidPathCharacter(name)) {
      const std::size_t begin = candidates.size();
      JoinLoweredName(ahead_lowered_part_, name, candidates, scratch.scratch);
      scratch.hashes[i] = PathIndex::Hash(std::u16string_view(candidates).substr(begin));
      index_.Prefetch(scratch.hashes[i]);
      answers[i] = AheadAnswer::kNo;
    }
    scratch.ends[i] = candidates.size();
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (answers[i] == AheadAnswer::kUnknown) continue;
    scratch.keys[i] = index_.FirstTagMatch(scratch.hashes[i]);
    if (scratch.keys[i] < line_count_) history_.PrefetchLineSpan(scratch.keys[i]);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (answers[i] == AheadAnswer::kUnknown) continue;
    if (scratch.keys[i] < line_count_) history_.PrefetchLineText(scratch.keys[i]);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (answers[i] == AheadAnswer::kUnknown || scratch.keys[i] == PathIndex::kNoKey) continue;
    const std::size_t begin = i == 0 ? 0 : scratch.ends[i - 1];
    const std::u16string_view candidate =
        std::u16string_view(candidates).substr(begin, scratch.ends[i] - begin);
    if (Lists(scratch.hashes[i], candidate, scratch.scratch)) answers[i] = AheadAnswer::kYes;
  }
}

void AlreadyListedFilter::StartAnswersAhead() {
  ahead_directory_ = directory_;
  ahead_lowered_part_ = lowered_directory_part_;
  batch_scratch_ = std::make_unique<BatchScratch>();
  answers_ = std::make_unique<AnswersAhead>(
      [this](const NameBatch& names, AheadAnswer* answers) {
        AnswerBatch(names, answers, *batch_scratch_);
      },
      run_.platform.CanExpandPathsAside());
  for (std::size_t k = 0; k < ahead_count_; ++k) {
    Ahead& ahead = ahead_[(ahead_first_ + k) % kScanLookAhead];
    ahead.handed = answers_->Add(ahead.name);
  }
}

void AlreadyListedFilter::DropAhead() {
  ahead_count_ = 0;
  if (answers_) answers_->Drop();
}

void AlreadyListedFilter::LookAhead(std::u16string_view directory, const DirectoryEntry& entry) {
  if (ahead_count_ == kScanLookAhead) return;
  Ahead& ahead = ahead_[(ahead_first_ + ahead_count_) % kScanLookAhead];
  ++ahead_count_;
  ahead.handed = answers_ && SameUnits(directory, ahead_directory_) && answers_->Add(entry.name);
  if (!ahead.handed) ahead.name.assign(entry.name);
}

AheadAnswer AlreadyListedFilter::TakeAhead(std::u16string_view directory,
                                           std::u16string_view name) {
  if (ahead_count_ == 0) return AheadAnswer::kUnknown;
  const Ahead& ahead = ahead_[ahead_first_];
  ahead_first_ = (ahead_first_ + 1) % kScanLookAhead;
  --ahead_count_;
  AheadAnswer answer = AheadAnswer::kUnknown;
  bool in_order = true;
  if (ahead.handed) {
    const AnswersAhead::Taken taken = answers_->Take();
    in_order = SameUnits(taken.name, name);
    answer = taken.answer;
  } else {
    in_order = SameUnits(ahead.name, name);
  }
  // Not told in order: whatever was read ahead is dropped.
  if (!in_order) DropAhead();
  if (!in_order || !SameUnits(directory, ahead_directory_)) return AheadAnswer::kUnknown;
  return answer;
}

bool AlreadyListedFilter::Skipped(std::u16string_view name) {
  ++run_.counters.SkippedCount;
  run_.reporter.FileSkipped(name);
  return true;
}

bool AlreadyListedFilter::operator()(std::u16string_view directory, const DirectoryEntry& entry) {
  const AheadAnswer answer = TakeAhead(directory, entry.name);
  if (answer != AheadAnswer::kUnknown) return answer == AheadAnswer::kYes && Skipped(entry.name);
  MakeCandidate(directory, entry.name);
  if (!answers_ && indexed_ && directory_checked_) StartAnswersAhead();
  if (candidate_.empty()) return false;
  return Lists(PathIndex::Hash(candidate_), candidate_, scratch_) && Skipped(entry.name);
}

}  // namespace addkvqs
