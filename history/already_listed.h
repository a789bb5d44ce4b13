// The already-listed filter: tells the scan which kvq files a history entry
// names already.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "history/answers_ahead.h"
#include "history/history_file.h"
#include "history/path_index.h"
#include "history/run_context.h"
#include "history/scan.h"
#include "history/unit_text.h"

namespace addkvqs {

class AlreadyListedFilter {
 public:
  AlreadyListedFilter(RunContext& run, const History& history) : run_(run), history_(history) {}

  // IsAlreadyListed: true when a history entry names the file in the
  // directory; then the file has been counted and reported as skipped.
  // False has no effect at all.
  bool operator()(std::u16string_view directory, const DirectoryEntry& entry);
  // Told of the entries the filter will be asked about, in the same order
  // and at most kScanLookAhead before (the scan's look-ahead): their
  // answers are worked out a batch at a time, aside where the platform
  // lower-cases on other threads. No other effect: a name that cannot be
  // answered so is left to the question, which raises as it always does.
  void LookAhead(std::u16string_view directory, const DirectoryEntry& entry);

 private:
  static_assert(kScanLookAhead == 2 * AnswersAhead::kBatch,
                "one batch is worked out while the one before is asked");
  // Room a thread reuses from one look-up to the next.
  struct Scratch {
    std::u16string line;
    std::u16string lowered;
  };
  // What a batch's look-ups keep between their steps.
  struct alignas(64) BatchScratch {
    Scratch scratch;
    std::u16string candidates;
    std::size_t ends[AnswersAhead::kBatch];
    std::uint64_t hashes[AnswersAhead::kBatch];
    std::uint32_t keys[AnswersAhead::kBatch];
  };
  struct Ahead {
    std::u16string name;  // where it was not handed to `answers_`
    bool handed = false;
  };

  void IndexHistoryOnFirstUse();
  // The joined path of the file, lower-cased, into `candidate_`; raises as
  // joining does.
  void MakeCandidate(std::u16string_view directory, std::u16string_view name);
  // `lowered_part`, then `name` lower-cased, after `candidate`.
  void JoinLoweredName(std::u16string_view lowered_part, std::u16string_view name,
                       std::u16string& candidate, Scratch& scratch) const;
  // Whether the listed path of `key` is the lower-cased candidate.
  bool KeyIs(std::uint32_t key, std::u16string_view candidate, Scratch& scratch) const;
  bool Lists(std::uint64_t hash, std::u16string_view candidate, Scratch& scratch) const {
    return index_.Contains(hash, [&](std::uint32_t key) { return KeyIs(key, candidate, scratch); });
  }
  // Once the index and the directory's part are made: the answers are
  // worked out ahead from then on, starting with the entries read ahead.
  void StartAnswersAhead();
  // The answers for a batch of names in the checked directory, their
  // look-ups overlapping; on one thread at a time.
  void AnswerBatch(const NameBatch& names, AheadAnswer* answers, BatchScratch& scratch) const;
  void DropAhead();
  // The answer worked out ahead for the next entry, or kUnknown.
  AheadAnswer TakeAhead(std::u16string_view directory, std::u16string_view name);
  // Counts and reports the file as skipped; true.
  bool Skipped(std::u16string_view name);

  RunContext& run_;
  const History& history_;
  bool indexed_ = false;
  // Set when the index is made: whether the platform lowers ASCII as a to z
  // from A to Z and nothing else.
  bool lowers_ascii_letters_only_ = false;
  // Every entry path, expanded against the current directory and
  // lower-cased. Neither the history nor the current directory changes while
  // the scan runs, so expanding each entry once gives the same answers as
  // expanding all of them again for every file.
  //
  // A key below the number of lines is a line whose entry path expands to
  // itself, as most do: its listed path is that path lower-cased, and is
  // made again only when a look-up has to compare it. A key from there on
  // is an expanded path of its own, kept in `expanded_`.
  PathIndex index_;
  std::size_t line_count_ = 0;
  UnitText expanded_;
  GrowingArray<std::size_t> expanded_ends_;
  // The directory the scan joins names to, checked, and its part of every
  // joined path lower-cased.
  bool directory_checked_ = false;
  std::u16string directory_;
  std::u16string lowered_directory_part_;
  // The entries read ahead, oldest first, in a ring.
  Ahead ahead_[kScanLookAhead];
  std::size_t ahead_first_ = 0;
  std::size_t ahead_count_ = 0;
  // Room reused from one file to the next.
  std::u16string candidate_;
  Scratch scratch_;
  // The answers worked out ahead, for names in `ahead_directory_`, whose
  // part is `ahead_lowered_part_`: copies, since the thread reads them.
  // Last, so that the thread stops before anything it reads goes away.
  std::u16string ahead_directory_;
  std::u16string ahead_lowered_part_;
  // On the heap, away from the lines of the asking thread's stack.
  std::unique_ptr<BatchScratch> batch_scratch_;
  std::unique_ptr<AnswersAhead> answers_;
};

}  // namespace addkvqs
