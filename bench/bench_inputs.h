// Inputs shaped like those of a large run, for the micro-benchmarks: file
// names, history lines and the history text.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_file.h"
#include "platform/file_system.h"
#include "platform/system_errors.h"
#include "platform/text_services.h"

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

// The history as a run has it: HistoryText(count) saved as UTF-8 with a
// mark into a temporary file and loaded from there. `path` is the file's,
// which is gone again.
std::unique_ptr<History> LoadedHistory(FileSystem& files, TextServices& text, SystemErrors& errors,
                                       std::size_t count, std::u16string& path);

}  // namespace addkvqs::bench
