#include "history/scan.h"

#include "common/error_messages.h"
#include "common/text.h"
#include "history/path_rules.h"

namespace addkvqs {
namespace {

constexpr std::size_t kLongestDirectoryPath = 247;

bool IsValidMask(std::u16string_view mask) {
  if (IsBlank(mask)) return false;
  for (char16_t c : mask) {
    if (c != u'*' && c != u'?' && IsInvalidFileNameCharacter(c)) return false;
  }
  return true;
}

// A colon is allowed only right after a leading drive letter, which may
// follow an extended-length prefix.
bool HasMisplacedColon(std::u16string_view path) {
  const std::size_t drive = StartsWithExtendedLengthPrefix(path) ? 4 : 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != u':') continue;
    const bool after_drive = i == drive + 1 && IsDriveLetter(path[drive]);
    if (!after_drive) return true;
  }
  return false;
}

// The checks run on the full path of the directory, in this order.
void CheckScanArguments(Platform& platform, std::u16string_view directory,
                        std::u16string_view mask) {
  const FullPathResult full = platform.ExpandFullPath(directory);
  if (full.last_error != 0 && platform.Classify(full.last_error) != FailureKind::kFileNotFound) {
    throw NotSupportedFromSystem(platform.ErrorText(full.last_error));
  }
  const std::u16string& path = full.path;
  if (!IsValidMask(mask)) throw InvalidCharactersInSearchPattern();
  if (path.size() > kLongestDirectoryPath && !StartsWithExtendedLengthPrefix(path)) {
    throw PathTooLong();
  }
  if (!IsBlank(path) && HasMisplacedColon(path)) throw PathFormatNotSupported();
  if (IsBlank(path) || HasInvalidPathCharacter(path)) throw InvalidCharactersInPath();
  if (!platform.DirectoryExists(path)) throw PathNotFound();
}

}  // namespace

std::vector<std::u16string> ListMatchingFiles(Platform& platform, std::u16string_view directory,
                                              std::u16string_view mask, const EntryFilter& filter) {
  CheckScanArguments(platform, directory, mask);
  const PathStyle& style = platform.Style();
  std::vector<std::u16string> kept;
  const std::unique_ptr<DirectoryListing> listing =
      platform.FindFiles(JoinPath(style, directory, u"*", JoinCheck::kPlain));
  if (!listing) return kept;
  DirectoryEntry entry;
  while (listing->Next(entry)) {
    if (!MatchesMask(entry.name, mask) || entry.is_directory) continue;
    if (filter(directory, entry)) continue;
    kept.push_back(JoinPath(style, directory, entry.name, JoinCheck::kPlain));
  }
  return kept;
}

}  // namespace addkvqs
