#include "history/save/change_check.h"

#include <algorithm>
#include <string>

#include "common/error_messages.h"
#include "history/text/history_file_access.h"

namespace addkvqs {
namespace {

bool HoldsLoadedBytes(const LoadedLines& loaded, File& file) {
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

bool Holds(const LoadedLines& loaded, File& file, ChangeLook look) {
  return file.Stamp() == loaded.Stamp() && file.SizeFromPosition() == loaded.Bytes().size() &&
         (look == ChangeLook::kSizeAndTimes || HoldsLoadedBytes(loaded, file));
}

}  // namespace

void EnsureUnchangedSinceLoad(FileSystem& files, SystemErrors& errors, const LoadedLines& loaded,
                              std::u16string_view path, ChangeLook look) {
  // A file that cannot be read again fails with what went wrong.
  const std::unique_ptr<File> file = OpenForReading(files, errors, path);
  bool unchanged = false;
  try {
    unchanged = Holds(loaded, *file, look);
  } catch (const EOSError& error) {
    RaiseCannotRead(files, errors, path, error);
  }
  if (!unchanged) throw HistoryFileChanged(FullPathForMessage(files, path));
}

}  // namespace addkvqs
