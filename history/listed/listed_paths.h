// The paths the loaded history entries name, expanded and lower-cased once,
// asked whether a file is among them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "history/listed/path_blocks.h"
#include "history/listed/path_index.h"
#include "history/text/loaded_lines.h"
#include "platform/platform.h"

namespace addkvqs {

// Only the lines the load read are asked: a file appended during the scan
// is never asked about again.
class ListedPaths {
 public:
  // `look_ahead_slots` is how many entries the scan reads ahead.
  ListedPaths(Platform& platform, const LoadedLines& loaded, std::size_t look_ahead_slots)
      : platform_(platform), loaded_(loaded), ahead_(look_ahead_slots) {}

  // The slot of an entry that was not told ahead.
  static constexpr std::size_t kNotAhead = static_cast<std::size_t>(-1);

  // True when a loaded history entry names the file `name` in the
  // directory. `slot` is the one the entry was told ahead with, or
  // kNotAhead. Raises EArgumentException where the joined path may not be
  // made.
  bool Names(std::u16string_view directory, std::u16string_view name, std::size_t slot = kNotAhead);
  // Told of the entries the filter will be asked about, as the scan tells
  // them: makes their candidates and fetches, step by step, the index
  // slot, the line and the line's text each will be compared with. No
  // other effect: a name it cannot take is left to the question, which
  // raises as it always does.
  void LookAhead(std::u16string_view directory, std::u16string_view name, std::size_t slot);

 private:
  // What was made for an entry told ahead, under its slot.
  struct Ahead {
    bool ready = false;  // the candidate is made, and not yet used
    std::u16string candidate;
    std::uint64_t hash = 0;
  };
  // The candidate of a name for a directory checked already, into
  // `candidate`, where the name passes the checks; false otherwise.
  bool MakeCandidateAhead(std::u16string_view directory, std::u16string_view name,
                          std::u16string& candidate);
  // Where in the loaded text the first line begins that the index may
  // compare the candidate in `slot` with, where that candidate is made and
  // the key is such a line; else kNoKey.
  std::uint32_t LikelyLineBeginOf(std::size_t slot) const;
  // Asks the cache for the text of that line.
  void FetchLineTextOf(std::size_t slot) const;
  void IndexHistoryOnFirstUse();
  // The joined path of the file, lower-cased, into `candidate_`; raises as
  // joining does.
  void MakeCandidate(std::u16string_view directory, std::u16string_view name);
  // The checked directory's lower-cased part, then `name` lower-cased,
  // into `candidate`.
  void JoinLoweredName(std::u16string_view name, std::u16string& candidate);
  // Whether the listed path of `key` is the lower-cased candidate.
  bool ListedPathEquals(std::uint32_t key, std::u16string_view candidate);

  Platform& platform_;
  const LoadedLines& loaded_;
  bool indexed_ = false;
  // Every entry path, expanded against the current directory and
  // lower-cased. Neither the history nor the current directory changes while
  // the scan runs, so expanding each entry once gives the same answers as
  // expanding all of them again for every file.
  //
  // A key below kFirstExpandedKey is where a loaded line begins in the
  // loaded text (a file under 2 GiB has fewer units), a line whose entry
  // path expands to itself, as most do: its listed path is that path
  // lower-cased, and is compared only where a look-up has to. The key
  // names the line's text itself, so that the look-ahead fetches it straight
  // from the slot. A key from kFirstExpandedKey on is an expanded path of
  // its own, kept in `expanded_`.
  static constexpr std::uint32_t kFirstExpandedKey = std::uint32_t{1} << 31;
  PathIndex index_;
  PathBlocks expanded_;
  // The directory the scan joins names to, checked, and its part of every
  // joined path lower-cased.
  bool directory_checked_ = false;
  std::u16string directory_;
  std::u16string lowered_directory_part_;
  // The entries told ahead, each under its slot.
  std::vector<Ahead> ahead_;
  // Room reused from one file to the next.
  std::u16string candidate_;
  std::u16string line_;
  std::u16string lowered_;
};

}  // namespace addkvqs
