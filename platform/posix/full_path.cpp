#include "platform/posix/full_path.h"

#include <vector>

namespace addkvqs::posix {
namespace {

void AppendComponents(std::u16string_view path, std::vector<std::u16string_view>& components) {
  std::size_t begin = 0;
  while (begin <= path.size()) {
    std::size_t end = path.find(u'/', begin);
    if (end == std::u16string_view::npos) end = path.size();
    const std::u16string_view component = path.substr(begin, end - begin);
    if (component == u"..") {
      if (!components.empty()) components.pop_back();
    } else if (!component.empty() && component != u".") {
      components.push_back(component);
    }
    begin = end + 1;
  }
}

// A path that ends in a `/`, or else not in a period or a blank.
bool HasNoTrailingPeriodOrBlank(std::u16string_view path) {
  const char16_t last = path.back();
  return last == u'/' || (last != u'.' && last != u' ');
}

}  // namespace

bool IsExpanded(std::u16string_view path) {
  if (path.empty() || path.front() != u'/') return false;
  // An empty, `.` or `..` component always stands right after a `/` as
  // `//` or `/.`; a path without either (looked for without branches, many
  // units at a time) has none of them.
  unsigned suspect = 0;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const unsigned slash = path[i] == u'/';
    const unsigned slash_or_dot_next =
        static_cast<unsigned>(path[i + 1] == u'/') | static_cast<unsigned>(path[i + 1] == u'.');
    suspect |= slash & slash_or_dot_next;
  }
  if (suspect == 0) return HasNoTrailingPeriodOrBlank(path);
  std::size_t begin = 1;
  while (begin < path.size()) {
    std::size_t end = path.find(u'/', begin);
    if (end == std::u16string_view::npos) end = path.size();
    const std::u16string_view component = path.substr(begin, end - begin);
    if (component.empty() || component == u"." || component == u"..") return false;
    begin = end + 1;
  }
  return HasNoTrailingPeriodOrBlank(path);
}

std::optional<std::u16string> ExpandPath(std::u16string_view current_directory,
                                         std::u16string_view path) {
  if (path.empty()) return std::nullopt;
  // Most paths are in full form already, and are given back as they are.
  if (IsExpanded(path)) return std::u16string(path);
  // Trailing periods and blanks of the last component go first, as long as
  // it is not a `.` or `..` of its own; after a trailing `/` it is empty.
  const std::size_t last_begin = path.rfind(u'/') + 1;  // 0 when there is none
  const std::u16string_view last = path.substr(last_begin);
  if (last != u"." && last != u"..") {
    std::size_t end = path.size();
    while (end > last_begin && (path[end - 1] == u'.' || path[end - 1] == u' ')) --end;
    path = path.substr(0, end);
  }
  std::vector<std::u16string_view> components;
  if (path.empty() || path.front() != u'/') AppendComponents(current_directory, components);
  AppendComponents(path, components);

  std::u16string full;
  for (const std::u16string_view component : components) {
    full += u'/';
    full += component;
  }
  if (full.empty() || path.empty() || path.back() == u'/') {
    full += u'/';
  } else if (full.back() == u'.' || full.back() == u' ') {
    // This last component is not the path's own (that one was trimmed
    // above) but one of the current directory's or one before a `.` or
    // `..`; the `/` keeps a second expansion from trimming it.
    full += u'/';
  }
  return full;
}

std::u16string WithoutTrailingSeparator(std::u16string path) {
  // A last component ending in a period or blank keeps its `/`: without it
  // a later expansion would trim that name.
  while (path.size() > 1 && path.back() == u'/' && path[path.size() - 2] != u'.' &&
         path[path.size() - 2] != u' ') {
    path.pop_back();
  }
  return path;
}

}  // namespace addkvqs::posix
