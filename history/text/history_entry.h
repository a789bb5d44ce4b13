// History entries: the lines of the history file that name a file.
#pragma once

#include <string>
#include <string_view>

namespace addkvqs {

// The prefix the tool writes in front of every path it appends.
inline constexpr std::u16string_view kEntryPrefix = u"zf=@";

// Longer than four code units, "zf" first (letter case counts), "@" fourth.
inline bool IsHistoryEntry(std::u16string_view line) {
  return line.size() > 4 && line[0] == u'z' && line[1] == u'f' && line[3] == u'@';
}

// The code units from the fifth on, unchanged.
inline std::u16string_view EntryPath(std::u16string_view entry) {
  return entry.substr(4);
}

}  // namespace addkvqs
