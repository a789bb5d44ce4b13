#include "history/scan.h"

#include "common/error_messages.h"
#include "common/path_rules.h"
#include "common/text.h"
#include "platform/succeeds.h"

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
void CheckScanArguments(FileSystem& files, SystemErrors& errors, std::u16string_view directory,
                        std::u16string_view mask) {
  // The code the expansion left is looked at whether it failed or not; a
  // failed one leaves the path empty.
  FullPath full;
  try {
    full = ExpandFullPath(files, directory);
  } catch (const EOSError& error) {
    full.left_error = error.Code();
  }
  if (full.left_error != 0 && errors.Classify(full.left_error) != FailureKind::kFileNotFound) {
    throw NotSupportedFromSystem(errors.ErrorText(full.left_error));
  }
  const std::u16string& path = full.path;
  if (!IsValidMask(mask)) throw InvalidCharactersInSearchPattern();
  if (path.size() > kLongestDirectoryPath && !StartsWithExtendedLengthPrefix(path)) {
    throw PathTooLong();
  }
  if (!IsBlank(path) && HasMisplacedColon(path)) throw PathFormatNotSupported();
  if (IsBlank(path) || HasInvalidPathCharacter(path)) throw InvalidCharactersInPath();
  if (!files.DirectoryExists(path)) throw PathNotFound();
}

}  // namespace

void ScanMatchingFiles(FileSystem& files, SystemErrors& errors, std::u16string_view directory,
                       std::u16string_view mask, const EntryFilter& filter, const KeepFile& keep,
                       const EntryLookAhead& look_ahead) {
  CheckScanArguments(files, errors, directory, mask);
  const PathStyle& style = files.Style();
  // A listing that cannot start lists nothing.
  std::unique_ptr<DirectoryListing> listing;
  if (!Succeeds(
          [&] { listing = files.FindFiles(JoinPath(style, directory, u"*", JoinCheck::kPlain)); }))
    return;
  // The matching entries read ahead, oldest first, in a ring. Reading ahead
  // shows nowhere: the filter and `keep` see every entry in order, and a
  // name that stops the scan stops it where it would have.
  DirectoryEntry ahead[kScanLookAhead];
  std::size_t first = 0;
  std::size_t count = 0;
  bool listing_ended = false;
  const auto read_ahead = [&] {
    while (!listing_ended && count < kScanLookAhead) {
      const std::size_t slot = (first + count) % kScanLookAhead;
      DirectoryEntry& entry = ahead[slot];
      if (!listing->Next(entry)) {
        listing_ended = true;
      } else if (MatchesMask(entry.name, mask) && !entry.is_directory) {
        if (look_ahead) look_ahead(directory, entry, slot);
        ++count;
      }
    }
  };
  std::u16string path;
  for (read_ahead(); count > 0; read_ahead()) {
    const std::size_t slot = first;
    const DirectoryEntry& entry = ahead[slot];
    first = (first + 1) % kScanLookAhead;
    --count;
    if (filter(directory, entry, slot)) continue;
    JoinPathInto(style, directory, entry.name, JoinCheck::kPlain, path);
    keep(path);
  }
}

}  // namespace addkvqs
