/*
 * Answers whether a directory and a name join to a path that a loaded history entry names. The
 * first question builds a hash index over the loaded lines; each question then takes a candidate
 * made by the look-ahead or makes one, and compares it only with entries whose hash part matches.
 * The candidate, line and lower-casing buffers are members, so one question overwrites what the
 * last left there.
 */
#include "history/listed/listed_paths.h"

#include <stdexcept>
#include <utility>

#include "common/error_messages.h"
#include "common/path_rules.h"
#include "common/text.h"
#include "history/listed/line_keys.h"
#include "history/listed/listed_key.h"
#include "history/listed/lowered_compare.h"
#include "history/text/history_entry.h"

namespace addkvqs {

void ListedPaths::IndexOnFirstQuestion() {
  if (indexed_) return;
  indexed_ = true;
  const std::size_t line_count = loaded_.Count();
  // At most one expanded path a line.
  if (line_count >= ListedKey::kMostExpandedPaths)
    throw std::length_error("too many history lines");
  index_.Reserve(line_count);
  LineKeys line_keys = WorkOutLineKeys(loaded_, files_, text_);
  // The expanded paths that are not their lines' own, in line order.
  expanded_ = std::move(line_keys.expanded);
  std::uint32_t expanded_count = 0;
  for (std::size_t i = 0; i < line_count; ++i) {
    const LineKeyKind kind = line_keys.kinds[i];
    if (kind == LineKeyKind::kNoEntry) continue;
    // The count must follow the order in which the paths were stored. Lines of kinds kExpanded,
    // kNoEntry, kOwnPath, kExpanded get the keys 2^31, none, the line's begin, and 2^31 + 1.
    const ListedKey key = kind == LineKeyKind::kExpanded ? ListedKey::ExpandedPath(expanded_count++)
                                                         : ListedKey::LineAt(loaded_.Span(i).begin);
    index_.Add(line_keys.hashes[i], key.ForIndex());
  }
}

bool ListedPaths::ListedPathEquals(ListedKey key, std::u16string_view candidate) {
  // Stored paths are lower-cased already, so plain equality is enough; a line key still has the
  // line's own spelling.
  if (!key.IsLine()) return SameUnits(expanded_.Path(key.ExpandedNumber()), candidate);
  const std::u16string_view path = EntryPath(loaded_.LineBeginningAt(key.LineBegin(), line_));
  return LowersTo(text_, path, candidate, lowered_);
}

void ListedPaths::MakeCandidate(std::u16string_view directory, std::u16string_view name) {
  const PathStyle& style = files_.Style();
  if (!JoinsAfterFirstPart(style, directory, name)) {
    JoinPathInto(style, directory, name, JoinCheck::kValidating, candidate_);
    IndexOnFirstQuestion();
    text_.LowerCase(candidate_);
    return;
  }
  // The joined path as JoinPathInto makes it, with its checks; the directory
  // part is the same for every file, so it is checked and lower-cased once.
  // Lower-casing goes unit by unit, so the parts may be lower-cased apart.
  if (!directory_checked_ || !SameUnits(directory, directory_)) {
    // Checked before `directory_` is replaced, so a directory that raises never becomes the one
    // later names are joined to.
    if (HasInvalidPathCharacter(directory)) throw InvalidCharactersInPath();
    directory_.assign(directory);
    directory_checked_ = true;
    FirstPartWithSeparatorInto(style, directory, lowered_directory_part_);
    text_.LowerCase(lowered_directory_part_);
  }
  if (HasInvalidPathCharacter(name)) throw InvalidCharactersInPath();
  IndexOnFirstQuestion();
  JoinLoweredName(name, candidate_);
}

void ListedPaths::JoinLoweredName(std::u16string_view name, std::u16string& candidate) {
  candidate.assign(lowered_directory_part_);
  lowered_.assign(name);
  text_.LowerCase(lowered_);
  candidate += lowered_;
}

bool ListedPaths::Names(std::u16string_view directory, std::u16string_view name, std::size_t slot) {
  std::u16string_view candidate;
  std::uint64_t hash = 0;
  // The look-ahead makes no candidate until the index is built, so one taken here needs no call to
  // IndexOnFirstQuestion.
  TakeCandidateAhead(directory, slot, candidate, hash);
  if (candidate.empty()) {
    MakeCandidate(directory, name);
    if (candidate_.empty()) return false;
    candidate = candidate_;
    hash = PathIndex::Hash(candidate);
  }
  // `candidate` views `candidate_` or the slot's string; the comparison writes only to `line_` and
  // `lowered_`, so the view stays valid through the search.
  const auto is_candidate = [&](std::uint32_t key) {
    return ListedPathEquals(ListedKey::FromIndex(key), candidate);
  };
  return index_.Contains(hash, is_candidate);
}

}  // namespace addkvqs
