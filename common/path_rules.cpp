#include "common/path_rules.h"

#include <cstdint>

#include "common/error_messages.h"
#include "common/text.h"

namespace addkvqs {
namespace {

// The characters that end a first part, so that nothing is inserted.
bool EndsFirstPart(const PathStyle& style, char16_t c) {
  return style.windows_form ? (c == u'\\' || c == u'/' || c == u':') : c == u'/';
}

// Where the file-name part begins: after the last character that bounds
// it, `\` or `:` in the Windows form, `/` otherwise, or at 0. The style is
// asked once, not for every character.
std::size_t FileNameStart(const PathStyle& style, std::u16string_view path) {
  std::size_t i = path.size();
  if (style.windows_form) {
    while (i > 0 && path[i - 1] != u'\\' && path[i - 1] != u':') --i;
  } else {
    while (i > 0 && path[i - 1] != u'/') --i;
  }
  return i;
}

// A second part that starts at a root, a drive or an extended-length prefix
// replaces the first part.
bool StandsAlone(const PathStyle& style, std::u16string_view second) {
  if (!style.windows_form) return second.front() == u'/';
  return StartsWithExtendedLengthPrefix(second) || (second.size() > 1 && second[1] == u':') ||
         second.front() == u'\\' || second.front() == u'/';
}

bool HasWildcard(std::u16string_view mask) {
  for (const char16_t c : mask) {
    if (c == u'*' || c == u'?') return true;
  }
  return false;
}

}  // namespace

bool IsInvalidPathCharacter(char16_t c) {
  return c < 0x20 || c == u'"' || c == u'<' || c == u'>' || c == u'|';
}

bool IsInvalidFileNameCharacter(char16_t c) {
  return IsInvalidPathCharacter(c) || c == u'*' || c == u'/' || c == u':' || c == u'?' ||
         c == u'\\';
}

bool HasInvalidPathCharacter(std::u16string_view text) {
  // Every unit is looked at, without a branch, so that the compiler takes
  // many at a time: a name almost never holds one of them.
  const auto all_ones_if = [](bool b) {
    return static_cast<std::uint16_t>(-static_cast<std::uint16_t>(b));
  };
  std::uint16_t found = 0;
  for (const char16_t c : text) {
    found |= all_ones_if(c < 0x20);
    found |= all_ones_if(c == u'"');
    found |= all_ones_if(c == u'<');
    found |= all_ones_if(c == u'>');
    found |= all_ones_if(c == u'|');
  }
  return found != 0;
}

bool StartsWithExtendedLengthPrefix(std::u16string_view path) {
  return path.substr(0, 4) == u"\\\\?\\";
}

std::u16string JoinPath(const PathStyle& style, std::u16string_view first,
                        std::u16string_view second, JoinCheck check) {
  std::u16string joined;
  JoinPathInto(style, first, second, check, joined);
  return joined;
}

void JoinPathInto(const PathStyle& style, std::u16string_view first, std::u16string_view second,
                  JoinCheck check, std::u16string& joined) {
  if (first.empty()) {
    joined.assign(second);
    return;
  }
  if (second.empty()) {
    joined.assign(first);
    return;
  }
  if (check == JoinCheck::kValidating && HasInvalidPathCharacter(first)) {
    throw InvalidCharactersInPath();
  }
  // The second part is checked in both forms.
  if (HasInvalidPathCharacter(second)) throw InvalidCharactersInPath();
  if (StandsAlone(style, second)) {
    joined.assign(second);
    return;
  }
  FirstPartWithSeparatorInto(style, first, joined);
  joined += second;
}

bool JoinsAfterFirstPart(const PathStyle& style, std::u16string_view first,
                         std::u16string_view second) {
  return !first.empty() && !second.empty() && !StandsAlone(style, second);
}

void FirstPartWithSeparatorInto(const PathStyle& style, std::u16string_view first,
                                std::u16string& part) {
  part.assign(first);
  if (!first.empty() && !EndsFirstPart(style, first.back())) part += style.separator;
}

std::u16string_view FileNamePart(const PathStyle& style, std::u16string_view path) {
  return path.substr(FileNameStart(style, path));
}

std::u16string_view DirectoryPart(const PathStyle& style, std::u16string_view path) {
  return path.substr(0, FileNameStart(style, path));
}

std::u16string TemporaryPath(const PathStyle& style, std::u16string_view history_path) {
  // The extension starts at the last full stop of the file-name part.
  std::size_t extension = history_path.rfind(u'.');
  if (extension < FileNameStart(style, history_path)) extension = std::u16string_view::npos;
  std::u16string path(history_path.substr(0, extension));
  path += u".~";
  if (extension != std::u16string_view::npos && history_path.size() > extension + 2) {
    path += history_path.substr(extension + 2);
  }
  return path;
}

std::u16string BackupPath(std::u16string_view history_path) {
  return std::u16string(history_path) + u".BAK";
}

bool MatchesMask(std::u16string_view name, std::u16string_view mask) {
  // The common mask "*.ext": the name's end against the tail.
  if (!mask.empty() && mask.front() == u'*' && !HasWildcard(mask.substr(1))) {
    const std::u16string_view tail = mask.substr(1);
    if (name.size() < tail.size()) return false;
    const std::u16string_view end = name.substr(name.size() - tail.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
      if (AsciiUpper(tail[i]) != AsciiUpper(end[i])) return false;
    }
    return true;
  }
  // Greedy matching with one back-tracking point, the last `*` seen.
  std::size_t n = 0;
  std::size_t m = 0;
  std::size_t star = std::u16string_view::npos;
  std::size_t star_name = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == u'*') {
      star = m++;
      star_name = n;
    } else if (m < mask.size() && (mask[m] == u'?' || AsciiUpper(mask[m]) == AsciiUpper(name[n]))) {
      ++m;
      ++n;
    } else if (star != std::u16string_view::npos) {
      m = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  return m == mask.size();
}

}  // namespace addkvqs
