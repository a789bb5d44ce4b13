// Fuzzes the path rules: joining, the name parts, the temporary and backup
// names, mask matching and the POSIX full-path expansion.
//
// Input: one byte giving where the text is cut into its two strings, then
// the text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "common/path_rules.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "platform/posix/full_path.h"

namespace addkvqs::fuzz {
namespace {

constexpr std::size_t kMaxTextUnits = 1024;
// The reference matcher keeps a table of both lengths.
constexpr std::size_t kMaxMaskUnits = 64;

bool InvalidInPath(char16_t c) {
  return c <= 0x1F || c == u'"' || c == u'<' || c == u'>' || c == u'|';
}

bool InvalidInName(char16_t c) {
  return InvalidInPath(c) || c == u'*' || c == u'/' || c == u':' || c == u'?' || c == u'\\';
}

bool AnyInvalidInPath(std::u16string_view text) {
  for (const char16_t c : text) {
    if (InvalidInPath(c)) return true;
  }
  return false;
}

bool IsValidName(std::u16string_view name) {
  if (name.empty()) return false;
  for (const char16_t c : name) {
    if (InvalidInName(c)) return false;
  }
  return true;
}

// The characters after which the name part begins.
bool BoundsName(const PathStyle& style, char16_t c) {
  return style.windows_form ? (c == u'\\' || c == u':') : c == u'/';
}

// The join by its rules, written out: a rooted second part stands alone,
// else one separator goes between unless the first part already ends in
// one.
std::u16string ExpectedJoin(const PathStyle& style, std::u16string_view first,
                            std::u16string_view second) {
  const bool rooted = style.windows_form ? (second.starts_with(u"\\\\?\\") ||
                                            (second.size() > 1 && second[1] == u':') ||
                                            second.front() == u'\\' || second.front() == u'/')
                                         : second.front() == u'/';
  if (rooted) return std::u16string(second);
  const char16_t last = first.back();
  const bool ends_in_separator =
      style.windows_form ? (last == u'\\' || last == u'/' || last == u':') : last == u'/';
  std::u16string joined(first);
  if (!ends_in_separator) joined += style.separator;
  joined += second;
  return joined;
}

// Joining raises EArgumentException and nothing else (anything else
// escapes and stops the run).
std::optional<std::u16string> TryJoin(const PathStyle& style, std::u16string_view first,
                                      std::u16string_view second, JoinCheck check) {
  try {
    return JoinPath(style, first, second, check);
  } catch (const EArgumentException&) {
    return std::nullopt;
  }
}

void CheckJoin(const PathStyle& style, std::u16string_view first, std::u16string_view second,
               JoinCheck check) {
  const std::optional<std::u16string> joined = TryJoin(style, first, second, check);
  // An empty part gives the other unchanged and unchecked.
  if (first.empty() || second.empty()) {
    ADDKVQS_FUZZ_REQUIRE(joined == (first.empty() ? second : first));
    return;
  }
  const bool must_raise =
      AnyInvalidInPath(second) || (check == JoinCheck::kValidating && AnyInvalidInPath(first));
  ADDKVQS_FUZZ_REQUIRE(joined.has_value() != must_raise);
  if (!joined) return;
  ADDKVQS_FUZZ_REQUIRE(joined->ends_with(second));
  ADDKVQS_FUZZ_REQUIRE(*joined == ExpectedJoin(style, first, second));
  // The "Adding:" line names the file by this part of its path. In the
  // Windows form `/` ends a first part but does not bound the name.
  if (IsValidName(second) && (!style.windows_form || first.back() != u'/')) {
    ADDKVQS_FUZZ_REQUIRE(FileNamePart(style, *joined) == second);
  }
}

// The temporary name by its rule: the extension, from the last `.` not
// followed by a name bound, becomes ".~" and what followed its first
// character.
std::u16string ExpectedTemporaryPath(const PathStyle& style, std::u16string_view path) {
  std::size_t bound = std::u16string_view::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (BoundsName(style, path[i])) bound = i;
  }
  const std::size_t dot = path.rfind(u'.');
  const bool has_extension =
      dot != std::u16string_view::npos && (bound == std::u16string_view::npos || dot > bound);
  std::u16string result(has_extension ? path.substr(0, dot) : path);
  result += u".~";
  if (has_extension && path.size() - dot > 2) result += path.substr(dot + 2);
  return result;
}

void CheckNames(const PathStyle& style, std::u16string_view path) {
  const std::u16string_view name = FileNamePart(style, path);
  const std::u16string_view directory = DirectoryPart(style, path);
  ADDKVQS_FUZZ_REQUIRE(std::u16string(directory) + std::u16string(name) == path);
  for (const char16_t c : name) ADDKVQS_FUZZ_REQUIRE(!BoundsName(style, c));
  ADDKVQS_FUZZ_REQUIRE(directory.empty() || BoundsName(style, directory.back()));

  // Both files stay beside the history file.
  const std::u16string temporary = TemporaryPath(style, path);
  ADDKVQS_FUZZ_REQUIRE(temporary == ExpectedTemporaryPath(style, path));
  ADDKVQS_FUZZ_REQUIRE(DirectoryPart(style, temporary) == directory);
  const std::u16string backup = BackupPath(path);
  ADDKVQS_FUZZ_REQUIRE(backup == std::u16string(path) + u".BAK");
  ADDKVQS_FUZZ_REQUIRE(FileNamePart(style, backup) == std::u16string(name) + u".BAK");
}

char16_t FoldAscii(char16_t c) {
  return c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c;
}

// Plain recursion over (name position, mask position), remembered so that
// masks full of `*` stay quick.
class ReferenceMatcher {
 public:
  ReferenceMatcher(std::u16string_view name, std::u16string_view mask)
      : name_(name), mask_(mask), memo_((name.size() + 1) * (mask.size() + 1), kUnknown) {}

  bool Matches(std::size_t n, std::size_t m) {
    char& memo = memo_[n * (mask_.size() + 1) + m];
    if (memo == kUnknown) memo = Compute(n, m) ? kYes : kNo;
    return memo == kYes;
  }

 private:
  static constexpr char kUnknown = 0, kYes = 1, kNo = 2;

  bool Compute(std::size_t n, std::size_t m) {
    if (m == mask_.size()) return n == name_.size();
    if (mask_[m] == u'*') return Matches(n, m + 1) || (n < name_.size() && Matches(n + 1, m));
    if (n == name_.size()) return false;
    const bool same = mask_[m] == u'?' || FoldAscii(mask_[m]) == FoldAscii(name_[n]);
    return same && Matches(n + 1, m + 1);
  }

  std::u16string_view name_;
  std::u16string_view mask_;
  std::vector<char> memo_;
};

void CheckMask(std::u16string_view name, std::u16string_view mask) {
  name = name.substr(0, kMaxMaskUnits);
  mask = mask.substr(0, kMaxMaskUnits);
  ReferenceMatcher reference(name, mask);
  ADDKVQS_FUZZ_REQUIRE(MatchesMask(name, mask) == reference.Matches(0, 0));
}

// A current directory in the form the platform keeps it: absolute, with no
// empty, `.` or `..` component and no trailing `/`.
std::u16string CurrentDirectoryFrom(std::u16string_view text) {
  std::u16string directory;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find(u'/', begin);
    if (end == std::u16string_view::npos) end = text.size();
    const std::u16string_view component = text.substr(begin, end - begin);
    if (!component.empty() && component != u"." && component != u"..") {
      directory += u'/';
      directory += component;
    }
    begin = end + 1;
  }
  return directory.empty() ? u"/" : directory;
}

std::u16string WithoutSlashAtEnd(std::u16string path) {
  if (path.size() > 1 && path.back() == u'/') path.pop_back();
  return path;
}

// `.` is the current directory and `..` its parent, never above the root.
void CheckNavigation(const std::u16string& current) {
  const std::size_t last_slash = current.rfind(u'/');
  const std::u16string parent = last_slash == 0 ? u"/" : current.substr(0, last_slash);
  ADDKVQS_FUZZ_REQUIRE(WithoutSlashAtEnd(*posix::ExpandPath(current, u".")) == current);
  ADDKVQS_FUZZ_REQUIRE(WithoutSlashAtEnd(*posix::ExpandPath(current, u"..")) == parent);
  ADDKVQS_FUZZ_REQUIRE(WithoutSlashAtEnd(*posix::ExpandPath(current, u"../")) == parent);
}

void CheckExpansion(std::u16string_view directory_text, std::u16string_view path) {
  const std::u16string current = CurrentDirectoryFrom(directory_text);
  CheckNavigation(current);
  const std::optional<std::u16string> full = posix::ExpandPath(current, path);
  if (path.empty()) {
    ADDKVQS_FUZZ_REQUIRE(!full);
    return;
  }
  ADDKVQS_FUZZ_REQUIRE(full.has_value());
  ADDKVQS_FUZZ_REQUIRE(full->starts_with(u'/'));
  ADDKVQS_FUZZ_REQUIRE(full->find(u"//") == std::u16string::npos);
  const std::u16string bounded = *full + u'/';
  ADDKVQS_FUZZ_REQUIRE(bounded.find(u"/./") == std::u16string::npos);
  ADDKVQS_FUZZ_REQUIRE(bounded.find(u"/../") == std::u16string::npos);
  // An expanded path is its own expansion, wherever it is expanded from.
  ADDKVQS_FUZZ_REQUIRE(posix::ExpandPath(current, *full) == full);
  ADDKVQS_FUZZ_REQUIRE(posix::ExpandPath(u"/", *full) == full);
  // A relative path is the same path written after the current directory.
  if (path.front() != u'/') {
    const std::u16string written_out = current + u'/' + std::u16string(path);
    ADDKVQS_FUZZ_REQUIRE(posix::ExpandPath(u"/", written_out) == full);
  }
}

}  // namespace
}  // namespace addkvqs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace addkvqs;
  using namespace addkvqs::fuzz;
  FuzzInput input(data, size);
  const std::size_t cut = input.TakeByte();
  const std::u16string text = input.TakeText(kMaxTextUnits);
  const std::u16string_view first = std::u16string_view(text).substr(0, cut);
  const std::u16string_view second = std::u16string_view(text).substr(first.size());

  for (const PathStyle* style : {&kPosixPathStyle, &kWindowsPathStyle}) {
    for (const JoinCheck check : {JoinCheck::kPlain, JoinCheck::kValidating}) {
      CheckJoin(*style, first, second, check);
    }
    CheckNames(*style, text);
  }
  CheckMask(first, second);
  CheckExpansion(first, second);
  return 0;
}
