// Inputs shaped like those of a large run, for the micro-benchmarks: file
// names, history lines and the history text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace addkvqs::bench {

// The target directory the inputs name; it need not exist.
inline constexpr std::u16string_view kTargetDirectory = u"/srv/kvr/data/measurements";

// The name of kvq file `index`; one in ten holds a letter outside ASCII.
std::u16string FileName(std::size_t index);

// `count` history lines, mixed: half of them entries for every other file
// named by FileName, so that they list half of `count` files; entries for
// files of other directories; and lines that are no entries.
std::vector<std::u16string> HistoryLines(std::size_t count);

// The lines, each followed by CR LF.
std::u16string HistoryText(std::size_t count);

}  // namespace addkvqs::bench
