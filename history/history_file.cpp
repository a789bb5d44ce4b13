#include "history/history_file.h"

#include <algorithm>
#include <cstdint>

#include "common/error_messages.h"
#include "common/text.h"
#include "history/lines.h"
#include "history/lossless_check.h"

namespace addkvqs {
namespace {

// The load holds the byte count as a signed 32-bit number.
constexpr std::uint64_t kLargestHistoryFile = 0x7FFFFFFF;

// Hands a piece to the file in one write, and what is left once more for
// every write that put something out.
void WritePiece(File& file, std::string_view piece) {
  if (piece.empty()) return;
  std::size_t done = file.Write(piece.data(), piece.size());
  while (done < piece.size()) {
    const std::size_t written = file.Write(piece.data() + done, piece.size() - done);
    if (written == 0) throw StreamWriteError();
    done += written;
  }
}

}  // namespace

History::History(Platform& platform) : platform_(platform), codec_(platform) {}

std::u16string History::FullPathForMessage(std::u16string_view path) const {
  FullPathResult full = platform_.ExpandFullPath(path);
  return full.ok ? std::move(full.path) : std::u16string(path);
}

struct History::FileContent {
  std::string bytes;
  FileStamp stamp;
};

std::unique_ptr<File> History::OpenForReading(std::u16string_view path) const {
  try {
    return platform_.OpenExisting(path);
  } catch (const EOSError& error) {
    throw CannotOpenFile(FullPathForMessage(path), platform_.ErrorText(error.Code()));
  }
}

History::FileContent History::ReadWholeFile(std::u16string_view path) const {
  const std::unique_ptr<File> file = OpenForReading(path);
  FileContent content;
  try {
    content.stamp = file->Stamp();
    const std::uint64_t size = file->SizeFromPosition();
    if (size > kLargestHistoryFile) throw FileTooLarge(FullPathForMessage(path));
    content.bytes.resize(static_cast<std::size_t>(size));
    std::string& bytes = content.bytes;
    const std::size_t read = bytes.empty() ? 0 : file->Read(bytes.data(), bytes.size());
    if (read != bytes.size()) throw FileReadShort(FullPathForMessage(path));
  } catch (const EOSError& error) {
    throw CannotReadFile(FullPathForMessage(path), platform_.ErrorText(error.Code()));
  }
  return content;
}

void History::LoadFromFile(std::u16string_view path) {
  FileContent content = ReadWholeFile(path);
  std::string bytes = std::move(content.bytes);
  loaded_stamp_ = content.stamp;

  const DetectedEncoding detected = DetectByteOrderMark(bytes);
  encoding_ = detected.encoding;
  std::optional<std::u16string> text =
      codec_.Decode(detected.encoding, std::string_view(bytes).substr(detected.mark_length));
  if (!text) throw NoMappingForUnicodeCharacter();
  CutText cut = CutLines(*text);
  text.reset();
  lines_ = std::move(cut.lines);
  nul_line_ = cut.nul_line;
  loaded_line_count_ = lines_.size();
  loaded_bytes_ = std::move(bytes);
}

EncodedHistory History::EncodeWithoutLoss(std::u16string_view history_path) const {
  const TextEncoding encoding = SaveEncoding();
  const std::u16string text = JoinLines(lines_);
  EncodedHistory encoded{codec_.ByteOrderMark(encoding), codec_.Encode(encoding, text)};
  const SaveCheckInput input{
      codec_,
      encoding,
      lines_,
      loaded_line_count_,
      nul_line_,
      std::string_view(loaded_bytes_).substr(DetectByteOrderMark(loaded_bytes_).mark_length),
      text,
      encoded.text};
  if (const auto lossy = FindFirstLossyLine(input)) {
    if (lossy->at_nul) throw NulCharacterInFile(FullPathForMessage(history_path), lossy->line);
    throw LineCannotBeSaved(FullPathForMessage(history_path), lossy->line);
  }
  return encoded;
}

bool History::HoldsLoadedBytes(File& file) const {
  if (file.Stamp() != loaded_stamp_ || file.SizeFromPosition() != loaded_bytes_.size()) {
    return false;
  }
  // Compared piece by piece, so that the file is not held twice.
  constexpr std::size_t kPiece = 1 << 20;
  std::string piece(std::min(kPiece, loaded_bytes_.size()), '\0');
  for (std::size_t done = 0; done < loaded_bytes_.size();) {
    const std::size_t want = std::min(piece.size(), loaded_bytes_.size() - done);
    const std::size_t got = file.Read(piece.data(), want);
    if (got == 0 || std::string_view(piece).substr(0, got) !=
                        std::string_view(loaded_bytes_).substr(done, got)) {
      return false;
    }
    done += got;
  }
  return true;
}

void History::EnsureUnchangedSinceLoad(std::u16string_view path) const {
  // A file that cannot be read again fails with what went wrong.
  const std::unique_ptr<File> file = OpenForReading(path);
  bool unchanged;
  try {
    unchanged = HoldsLoadedBytes(*file);
  } catch (const EOSError& error) {
    throw CannotReadFile(FullPathForMessage(path), platform_.ErrorText(error.Code()));
  }
  if (!unchanged) throw HistoryFileChanged(FullPathForMessage(path));
}

void History::WriteEncoded(std::u16string_view path, const EncodedHistory& encoded) const {
  std::unique_ptr<File> file;
  try {
    file = platform_.CreateAlways(path);
  } catch (const EOSError& error) {
    throw CannotCreateFile(FullPathForMessage(path), platform_.ErrorText(error.Code()));
  }
  WritePiece(*file, encoded.mark);
  WritePiece(*file, encoded.text);
  // A close that fails may have lost what was written.
  try {
    file->Close();
  } catch (const EOSError&) {
    throw StreamWriteError();
  }
}

}  // namespace addkvqs
