// The shared table of entry spellings, tests/data/entry_spellings.json:
// history lines spelled in many ways, and whether each names a kvq file of
// the target directory. The unit tests of the already-listed filter, its
// reference test and the end-to-end scenarios all read it, so that a
// spelling is written down once.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/path_style.h"

namespace addkvqs::testing {

struct EntrySpelling {
  std::u16string what;
  // The history line, with placeholders (see SpellingPlaces).
  std::u16string entry;
  // The one kvq file the line is about; without it, any file, named by
  // {name} and {NAME} in the line.
  std::optional<std::u16string> file;
  // Whether the line names that file.
  bool listed = false;
  // Whether the line needs drive letters, and so holds only for Windows
  // paths.
  bool windows = false;
};

// Every row of the table, in its order.
const std::vector<EntrySpelling>& EntrySpellings();

// What the placeholders stand for, by their name without the braces.
using SpellingPlaces = std::map<std::u16string, std::u16string, std::less<>>;

// The placeholders of a target directory, expanded and without a trailing
// separator: {dir}, {DIR}, {sep}, {base}, {below_root}, {parents},
// {slashed_dir}, {drive} and {dir_on_other_drive}.
SpellingPlaces DirectoryPlaces(std::u16string_view directory, const PathStyle& style);

// The places with {name} and {NAME} for one file.
SpellingPlaces WithFile(SpellingPlaces places, std::u16string_view name, std::u16string_view upper);

// `text` with every placeholder filled in; a placeholder without a value is
// a fault of the table and throws std::invalid_argument.
std::u16string Filled(std::u16string_view text, const SpellingPlaces& places);

}  // namespace addkvqs::testing
