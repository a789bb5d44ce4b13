#include "history/change_check.h"

#include <algorithm>
#include <string>

#include "common/error_messages.h"
#include "history/history_file_access.h"

namespace addkvqs {
namespace {

bool HoldsLoadedStamp(const LoadedLines& loaded, File& file) {
  return file.Stamp() == loaded.Stamp() && file.SizeFromPosition() == loaded.Bytes().size();
}

bool HoldsLoadedBytes(const LoadedLines& loaded, File& file) {
  if (!HoldsLoadedStamp(loaded, file)) return false;
  const std::string_view bytes = loaded.Bytes();
  // Compared piece by piece, so that the file is not held twice.
  constexpr std::size_t kPiece = 1 << 20;
  std::string piece(std::min(kPiece, bytes.size()), '\0');
  for (std::size_t done = 0; done < bytes.size();) {
    const std::size_t want = std::min(piece.size(), bytes.size() - done);
    const std::size_t got = file.Read(piece.data(), want);
    if (got == 0 || std::string_view(piece).substr(0, got) != bytes.substr(done, got)) {
      return false;
    }
    done += got;
  }
  return true;
}

// Raises EFileChangedError where `holds` says the file at `path` does not
// hold what was loaded.
void EnsureFileHolds(Platform& platform, const LoadedLines& loaded, std::u16string_view path,
                     bool (*holds)(const LoadedLines&, File&)) {
  // A file that cannot be read again fails with what went wrong.
  const std::unique_ptr<File> file = OpenForReading(platform, path);
  bool unchanged = false;
  try {
    unchanged = holds(loaded, *file);
  } catch (const EOSError& error) {
    RaiseCannotRead(platform, path, error);
  }
  if (!unchanged) throw HistoryFileChanged(FullPathForMessage(platform, path));
}

}  // namespace

void EnsureUnchangedSinceLoad(Platform& platform, const LoadedLines& loaded,
                              std::u16string_view path) {
  EnsureFileHolds(platform, loaded, path, &HoldsLoadedBytes);
}

void EnsureStampUnchangedSinceLoad(Platform& platform, const LoadedLines& loaded,
                                   std::u16string_view path) {
  EnsureFileHolds(platform, loaded, path, &HoldsLoadedStamp);
}

}  // namespace addkvqs
