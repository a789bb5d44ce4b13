#include "history/listed/listed_paths.h"

#include <stdexcept>
#include <utility>

#include "common/cache_hint.h"
#include "common/error_messages.h"
#include "common/path_rules.h"
#include "common/text.h"
#include "history/listed/line_keys.h"
#include "history/listed/lowered_compare.h"
#include "history/text/history_entry.h"

namespace addkvqs {

void ListedPaths::IndexHistoryOnFirstUse() {
  if (indexed_) return;
  indexed_ = true;
  const std::size_t line_count = loaded_.Count();
  // The expanded paths are numbered from kFirstExpandedKey, at most one a
  // line.
  if (line_count >= PathIndex::kNoKey - kFirstExpandedKey) {
    throw std::length_error("too many history lines");
  }
  index_.Reserve(line_count);
  LineKeys line_keys = WorkOutLineKeys(loaded_, platform_);
  // The expanded paths that are not their lines' own, in line order; the
  // n-th of them is key kFirstExpandedKey + n.
  expanded_ = std::move(line_keys.expanded);
  std::uint32_t next_expanded_key = kFirstExpandedKey;
  for (std::size_t i = 0; i < line_count; ++i) {
    const LineKeyKind kind = line_keys.kinds[i];
    if (kind == LineKeyKind::kNoEntry) continue;
    const std::uint32_t key =
        kind == LineKeyKind::kExpanded ? next_expanded_key++ : loaded_.Span(i).begin;
    index_.Add(line_keys.hashes[i], key);
  }
}

bool ListedPaths::ListedPathEquals(std::uint32_t key, std::u16string_view candidate) {
  if (key >= kFirstExpandedKey) {
    return SameUnits(expanded_.Path(key - kFirstExpandedKey), candidate);
  }
  const std::u16string_view path = EntryPath(loaded_.LineBeginningAt(key, line_));
  return LowersTo(platform_, path, candidate, lowered_);
}

void ListedPaths::MakeCandidate(std::u16string_view directory, std::u16string_view name) {
  const PathStyle& style = platform_.Style();
  if (!JoinsAfterFirstPart(style, directory, name)) {
    JoinPathInto(style, directory, name, JoinCheck::kValidating, candidate_);
    IndexHistoryOnFirstUse();
    platform_.LowerCase(candidate_);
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
    platform_.LowerCase(lowered_directory_part_);
  }
  if (HasInvalidPathCharacter(name)) throw InvalidCharactersInPath();
  IndexHistoryOnFirstUse();
  JoinLoweredName(name, candidate_);
}

void ListedPaths::JoinLoweredName(std::u16string_view name, std::u16string& candidate) {
  candidate.assign(lowered_directory_part_);
  lowered_.assign(name);
  platform_.LowerCase(lowered_);
  candidate += lowered_;
}

bool ListedPaths::MakeCandidateAhead(std::u16string_view directory, std::u16string_view name,
                                     std::u16string& candidate) {
  const PathStyle& style = platform_.Style();
  if (!indexed_ || !directory_checked_ || !SameUnits(directory, directory_) ||
      !JoinsAfterFirstPart(style, directory, name) || HasInvalidPathCharacter(name)) {
    return false;
  }
  JoinLoweredName(name, candidate);
  return true;
}

void ListedPaths::LookAhead(std::u16string_view directory, std::u16string_view name,
                            std::size_t slot) {
  const std::size_t slots = ahead_.size();
  if (slot >= slots) return;
  Ahead& ahead = ahead_[slot];
  ahead.ready = MakeCandidateAhead(directory, name, ahead.candidate);
  if (ahead.ready) {
    ahead.hash = PathIndex::Hash(ahead.candidate);
    index_.Prefetch(ahead.hash);
  }
  // The slot of an entry a few before is in the cache by now: the text of
  // the line it names is next. Slots are taken in turn, so the entry told
  // `back` before this one has the slot `back` below it.
  const auto told_before = [&](std::size_t back) { return (slot + slots - back) % slots; };
  FetchLineTextOf(told_before(slots / 2));
}

std::uint32_t ListedPaths::LikelyLineBeginOf(std::size_t slot) const {
  const Ahead& ahead = ahead_[slot];
  if (!ahead.ready) return PathIndex::kNoKey;
  const std::uint32_t key = index_.FirstTagMatch(ahead.hash);
  return key < kFirstExpandedKey ? key : PathIndex::kNoKey;
}

void ListedPaths::FetchLineTextOf(std::size_t slot) const {
  const std::uint32_t begin = LikelyLineBeginOf(slot);
  if (begin == PathIndex::kNoKey) return;
  const char* text = static_cast<const char*>(loaded_.UnitsAt(begin));
  PrefetchForReading(text);
  // A line of a path often runs into the next cache line.
  PrefetchForReading(text + 64);
}

bool ListedPaths::Names(std::u16string_view directory, std::u16string_view name, std::size_t slot) {
  std::u16string_view candidate;
  std::uint64_t hash = 0;
  if (slot < ahead_.size() && ahead_[slot].ready) {
    Ahead& ahead = ahead_[slot];
    ahead.ready = false;
    if (SameUnits(directory, directory_)) {
      candidate = ahead.candidate;
      hash = ahead.hash;
    }
  }
  if (candidate.empty()) {
    MakeCandidate(directory, name);
    if (candidate_.empty()) return false;
    candidate = candidate_;
    hash = PathIndex::Hash(candidate);
  }
  const auto is_candidate = [&](std::uint32_t key) { return ListedPathEquals(key, candidate); };
  return index_.Contains(hash, is_candidate);
}

}  // namespace addkvqs
