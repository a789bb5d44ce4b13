// The full-path expansion of POSIX paths, from the string alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace addkvqs::posix {

// A path not starting with `/` is taken relative to `current_directory`
// (itself absolute); runs of `/` become one, `.` components are dropped,
// `..` removes the component before it but never goes above `/`, trailing
// periods and blanks of the last component are removed and a trailing `/`
// is kept. The empty path gives nothing.
std::optional<std::u16string> ExpandPath(std::u16string_view current_directory,
                                         std::u16string_view path);

// True when the expansion gives the path back unchanged: absolute, without
// empty, `.` or `..` components and without trailing periods or blanks.
// Most history entries are written in this form.
bool IsExpanded(std::u16string_view path);

// The form the current directory is kept in: expanded, without a trailing
// `/` unless it is the root.
std::u16string WithoutTrailingSeparator(std::u16string path);

}  // namespace addkvqs::posix
