// The paths the loaded history entries name, expanded and lower-cased once,
// asked whether a file is among them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text.h"
#include "history/listed/listed_key.h"
#include "history/listed/path_blocks.h"
#include "history/listed/path_index.h"
#include "history/text/loaded_lines.h"
#include "platform/file_system.h"
#include "platform/text_services.h"

namespace addkvqs {

// Every entry path is expanded against the current directory and
// lower-cased once. Neither the loaded lines nor the current directory
// change while the scan runs, so this gives the same answers as expanding
// every entry again for every file; the files the scan appends are never
// asked about.
class ListedPaths {
 public:
  ListedPaths(FileSystem& files, TextServices& text, const LoadedLines& loaded)
      : files_(files), text_(text), loaded_(loaded) {}

  // How many entries may be read ahead: the slots go round in turn.
  static constexpr std::size_t kReadAheadSlots = 8;

  // The slot of an entry that the scan did not read ahead.
  static constexpr std::size_t kNotReadAhead = static_cast<std::size_t>(-1);

  // True when a loaded history entry names the file `name` in the
  // directory. `slot` is the one the scan read the entry ahead in, or
  // kNotReadAhead. Raises EArgumentException where the joined path may not
  // be made.
  bool Names(std::u16string_view directory, std::u16string_view name,
             std::size_t slot = kNotReadAhead);

  // The look-ahead (listed_paths_ahead.cpp): for an entry the scan read
  // ahead in `slot`, makes its candidate and fetches, step by step, the
  // index slot, the line and the line's text it will be compared with. No
  // other effect: a name it cannot take is left to the question, which
  // raises as it always does.
  void LookAhead(std::u16string_view directory, std::u16string_view name, std::size_t slot);

 private:
  // The index is built at the first question rather than at the start, so
  // that a directory without kvq files costs no expansion at all.
  void IndexOnFirstQuestion();
  // The joined path of the file, lower-cased, into `candidate_`; raises as
  // joining does.
  void MakeCandidate(std::u16string_view directory, std::u16string_view name);
  // The checked directory's lower-cased part, then `name` lower-cased,
  // into `candidate`.
  void JoinLoweredName(std::u16string_view name, std::u16string& candidate);
  // Whether the listed path of `key` is the lower-cased candidate.
  bool ListedPathEquals(ListedKey key, std::u16string_view candidate);

  // The look-ahead's part.
  // What was made for an entry read ahead, under its slot.
  struct Ahead {
    bool ready = false;  // the candidate is made, and not yet used
    std::u16string candidate;
    std::uint64_t hash = 0;
  };
  // The candidate of a name for a directory checked already, into
  // `candidate`, where the name passes the checks; false otherwise.
  bool MakeCandidateAhead(std::u16string_view directory, std::u16string_view name,
                          std::u16string& candidate);
  // The candidate made ahead for the entry in `slot`, with its hash, where
  // it was made for `directory`; else `candidate` stays empty. The slot is
  // free again either way.
  void TakeCandidateAhead(std::u16string_view directory, std::size_t slot,
                          std::u16string_view& candidate, std::uint64_t& hash) {
    if (slot >= kReadAheadSlots || !ahead_[slot].ready) return;
    Ahead& ahead = ahead_[slot];
    ahead.ready = false;
    if (!SameUnits(directory, directory_)) return;
    candidate = ahead.candidate;
    hash = ahead.hash;
  }
  // Asks the cache for the text of the first line the index may compare
  // the candidate in `slot` with, where that candidate is made and its key
  // is a line.
  void FetchLineTextOf(std::size_t slot) const;

  FileSystem& files_;
  TextServices& text_;
  const LoadedLines& loaded_;
  bool indexed_ = false;
  PathIndex index_;
  // The expanded paths that differ from their lines' own (see ListedKey).
  PathBlocks expanded_;
  // The directory the scan joins names to, checked, and its part of every
  // joined path lower-cased.
  bool directory_checked_ = false;
  std::u16string directory_;
  std::u16string lowered_directory_part_;
  // The entries read ahead, each under its slot.
  std::array<Ahead, kReadAheadSlots> ahead_;
  // Strings reused from one file to the next.
  std::u16string candidate_;
  std::u16string line_;
  std::u16string lowered_;
};

}  // namespace addkvqs
