#include "history/already_listed.h"

#include <stdexcept>
#include <utility>

#include "common/cache_hint.h"
#include "common/error_messages.h"
#include "common/text.h"
#include "history/history_entry.h"
#include "history/line_keys.h"
#include "history/lowered_compare.h"
#include "history/path_rules.h"

namespace addkvqs {

void AlreadyListedFilter::IndexHistoryOnFirstUse() {
  if (indexed_) return;
  indexed_ = true;
  const std::size_t line_count = history_.LineCount();
  // The expanded paths are numbered from kFirstExpandedKey, at most one a
  // line.
  if (line_count >= PathIndex::kNoKey - kFirstExpandedKey) {
    throw std::length_error("too many history lines");
  }
  index_.Reserve(line_count);
  LineKeys line_keys = WorkOutLineKeys(history_, run_.platform);
  // The expanded paths that are not their lines' own, in line order; the
  // n-th of them is key kFirstExpandedKey + n.
  expanded_ = std::move(line_keys.expanded);
  std::uint32_t next_expanded_key = kFirstExpandedKey;
  for (std::size_t i = 0; i < line_count; ++i) {
    const LineKeyKind kind = line_keys.kinds[i];
    if (kind == LineKeyKind::kNoEntry) continue;
    const std::uint32_t key =
        kind == LineKeyKind::kExpanded ? next_expanded_key++ : history_.Loaded().Span(i).begin;
    index_.Add(line_keys.hashes[i], key);
  }
}

bool AlreadyListedFilter::ListedPathEquals(std::uint32_t key, std::u16string_view candidate) {
  if (key >= kFirstExpandedKey) {
    return SameUnits(expanded_.Path(key - kFirstExpandedKey), candidate);
  }
  const std::u16string_view path = EntryPath(history_.Loaded().LineBeginningAt(key, line_));
  return LowersTo(run_.platform, path, candidate, lowered_);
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
  JoinLoweredName(name, candidate_);
}

void AlreadyListedFilter::JoinLoweredName(std::u16string_view name, std::u16string& candidate) {
  candidate.assign(lowered_directory_part_);
  lowered_.assign(name);
  run_.platform.LowerCase(lowered_);
  candidate += lowered_;
}

bool AlreadyListedFilter::MakeCandidateAhead(std::u16string_view directory,
                                             std::u16string_view name, std::u16string& candidate) {
  const PathStyle& style = run_.platform.Style();
  if (!indexed_ || !directory_checked_ || !SameUnits(directory, directory_) ||
      !JoinsAfterFirstPart(style, directory, name) || HasInvalidPathCharacter(name)) {
    return false;
  }
  JoinLoweredName(name, candidate);
  return true;
}

void AlreadyListedFilter::LookAhead(std::u16string_view directory, const DirectoryEntry& entry,
                                    std::size_t slot) {
  if (slot >= kAhead) return;
  Ahead& ahead = ahead_[slot];
  ahead.ready = MakeCandidateAhead(directory, entry.name, ahead.candidate);
  if (ahead.ready) {
    ahead.hash = PathIndex::Hash(ahead.candidate);
    index_.Prefetch(ahead.hash);
  }
  // The slot of an entry a few before is in the cache by now: the text of
  // the line it names is next. Slots are taken in turn, so the entry told
  // `back` before this one has the slot `back` below it.
  const auto told_before = [&](std::size_t back) { return (slot + kAhead - back) % kAhead; };
  FetchLineTextOf(told_before(kAhead / 2));
}

std::uint32_t AlreadyListedFilter::LikelyLineBeginOf(std::size_t slot) const {
  const Ahead& ahead = ahead_[slot];
  if (!ahead.ready) return PathIndex::kNoKey;
  const std::uint32_t key = index_.FirstTagMatch(ahead.hash);
  return key < kFirstExpandedKey ? key : PathIndex::kNoKey;
}

void AlreadyListedFilter::FetchLineTextOf(std::size_t slot) const {
  const std::uint32_t begin = LikelyLineBeginOf(slot);
  if (begin == PathIndex::kNoKey) return;
  const char* text = static_cast<const char*>(history_.Loaded().UnitsAt(begin));
  PrefetchForReading(text);
  // A line of a path often runs into the next cache line.
  PrefetchForReading(text + 64);
}

bool AlreadyListedFilter::operator()(std::u16string_view directory, const DirectoryEntry& entry,
                                     std::size_t slot) {
  std::u16string_view candidate;
  std::uint64_t hash = 0;
  if (slot < kAhead && ahead_[slot].ready) {
    Ahead& ahead = ahead_[slot];
    ahead.ready = false;
    if (SameUnits(directory, directory_)) {
      candidate = ahead.candidate;
      hash = ahead.hash;
    }
  }
  if (candidate.empty()) {
    MakeCandidate(directory, entry.name);
    if (candidate_.empty()) return false;
    candidate = candidate_;
    hash = PathIndex::Hash(candidate);
  }
  const auto is_candidate = [&](std::uint32_t key) { return ListedPathEquals(key, candidate); };
  if (!index_.Contains(hash, is_candidate)) return false;
  ++run_.counters.SkippedCount;
  run_.reporter.FileSkipped(entry.name);
  return true;
}

}  // namespace addkvqs
