// The look-ahead of the already-listed index: while the questions about
// the entries before are answered, the candidates of the entries the scan
// read ahead are made, and the index slots and line texts they will be
// compared with are fetched into the cache. It changes no answer.
#include "common/cache_hint.h"
#include "common/path_rules.h"
#include "common/text.h"
#include "history/listed/listed_key.h"
#include "history/listed/listed_paths.h"

namespace addkvqs {

bool ListedPaths::MakeCandidateAhead(std::u16string_view directory, std::u16string_view name,
                                     std::u16string& candidate) {
  const PathStyle& style = files_.Style();
  if (!indexed_ || !directory_checked_ || !SameUnits(directory, directory_) ||
      !JoinsAfterFirstPart(style, directory, name) || HasInvalidPathCharacter(name)) {
    return false;
  }
  JoinLoweredName(name, candidate);
  return true;
}

void ListedPaths::LookAhead(std::u16string_view directory, std::u16string_view name,
                            std::size_t slot) {
  constexpr std::size_t slots = kReadAheadSlots;
  if (slot >= slots) return;
  Ahead& ahead = ahead_[slot];
  ahead.ready = MakeCandidateAhead(directory, name, ahead.candidate);
  if (ahead.ready) {
    ahead.hash = PathIndex::Hash(ahead.candidate);
    index_.Prefetch(ahead.hash);
  }
  // The index slot of an entry a few before is in the cache by now: the
  // text of the line it names is next. Slots are taken in turn, so the
  // entry read `back` before this one has the slot `back` below it.
  const auto read_before = [&](std::size_t back) { return (slot + slots - back) % slots; };
  FetchLineTextOf(read_before(slots / 2));
}

void ListedPaths::FetchLineTextOf(std::size_t slot) const {
  const Ahead& ahead = ahead_[slot];
  if (!ahead.ready) return;
  // The first key with a matching tag: the one the question most likely
  // compares.
  const std::uint32_t stored = index_.FirstTagMatch(ahead.hash);
  if (stored == PathIndex::kNoKey) return;
  const ListedKey key = ListedKey::FromIndex(stored);
  if (!key.IsLine()) return;
  const char* text = static_cast<const char*>(loaded_.UnitsAt(key.LineBegin()));
  PrefetchForReading(text);
  // A line of a path often runs into the next cache line.
  PrefetchForReading(text + 64);
}

}  // namespace addkvqs
