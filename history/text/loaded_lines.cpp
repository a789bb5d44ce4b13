#include "history/text/loaded_lines.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "common/error_messages.h"
#include "history/text/growing_array.h"
#include "history/text/history_file_access.h"

namespace addkvqs {
namespace {

// The load holds the byte count as a signed 32-bit number.
constexpr std::uint64_t kLargestHistoryFile = 0x7FFFFFFF;

// What the space after the loaded bytes grows by beyond doubling.
constexpr std::size_t kMoreSpace = 64 * 1024;

// UTF-16 in the machine's own byte order.
constexpr LineUnits kNativeUnits =
    std::endian::native == std::endian::little ? LineUnits::kUtf16LE : LineUnits::kUtf16BE;

struct FileContent {
  ByteBuffer bytes;  // the file's bytes, then space for more
  std::size_t size = 0;
  FileStamp stamp;
};

// One read of the whole file's exact size into one buffer, which has space
// after it for the bytes of appended lines: as much as the first appended
// line would grow it to. A heap that moves a large block to grow it, as the
// Windows heap does, would then copy the whole text into fresh pages; pages
// that no line is written to are never touched. Where there is not that
// much memory, the space is made when lines are appended.
FileContent ReadWholeFile(FileSystem& files, SystemErrors& errors, std::u16string_view path) {
  const std::unique_ptr<File> file = OpenForReading(files, errors, path);
  FileContent content;
  try {
    content.stamp = file->Stamp();
    const std::uint64_t size = file->SizeFromPosition();
    if (size > kLargestHistoryFile) throw FileTooLarge(FullPathForMessage(files, path));
    content.size = static_cast<std::size_t>(size);
    ByteBuffer& bytes = content.bytes;
    if (!bytes.TryResize(GrownSize(content.size, content.size, kMoreSpace))) {
      bytes.Resize(content.size);
    }
    const std::size_t read = content.size == 0 ? 0 : file->Read(bytes.Data(), content.size);
    if (read != content.size) throw FileReadShort(FullPathForMessage(files, path));
  } catch (const EOSError& error) {
    RaiseCannotRead(files, errors, path, error);
  }
  return content;
}

// Unit `i` of UTF-16 text in the byte order `order`.
std::uint32_t Utf16UnitAt(ByteOrder order, std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) -> std::uint32_t {
    return static_cast<std::uint8_t>(text[k]);
  };
  return order == ByteOrder::kBigEndian ? byte(2 * i) << 8 | byte(2 * i + 1)
                                        : byte(2 * i) | byte(2 * i + 1) << 8;
}

// The lines of a text read unit by unit, in the units' own order.
CutSpans CutLoadedText(LineUnits units, std::string_view text, std::vector<LineSpan> reused) {
  if (units == kNativeUnits) return CutNativeUnitsIntoSpans(text, std::move(reused));
  const UnicodeForm* form = FormOfUnits(units);
  if (form && form->unit_size == 2) {
    return CutIntoSpans(
        text.size() / 2, [&](std::size_t i) { return Utf16UnitAt(form->order, text, i); },
        std::move(reused));
  }
  // UTF-8 and single-byte code pages: CR, LF and NUL are bytes of their own
  // and stand for nothing else.
  return CutBytesIntoSpans(text, std::move(reused));
}

// No spans yet, with space for those of a text of `size` bytes, as many as
// the lines of paths most histories hold; the spans are looked up at random
// while the directory is scanned.
std::vector<LineSpan> SpansFor(std::size_t size) {
  constexpr std::size_t kShortLine = 32;
  std::vector<LineSpan> spans;
  spans.reserve(size / kShortLine + 1);
  return spans;
}

// UTF-16 bytes in the machine's own order are the code units themselves,
// where they lie on a unit's boundary in memory: then a line is read in
// place.
std::optional<std::u16string_view> AsNativeCodeUnits(LineUnits units, std::string_view bytes) {
  if (units != kNativeUnits ||
      reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(char16_t) != 0) {
    return std::nullopt;
  }
  return std::u16string_view(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
}

}  // namespace

void LoadedLines::Load(std::u16string_view path) {
  FileContent content = ReadWholeFile(files_, errors_, path);
  // The stamp and the encoding stay set where the text then fails to
  // decode; the lines and bytes stay as they were.
  stamp_ = content.stamp;
  const std::string_view bytes = content.bytes.View().substr(0, content.size);
  const DetectedEncoding detected = DetectByteOrderMark(bytes);
  encoding_ = detected.encoding;
  const std::string_view text = bytes.substr(detected.mark_length);
  const LineUnits units = codec_.UnitsOf(detected.encoding);
  std::u16string decoded;
  CutSpans cut;
  if (units == LineUnits::kWholeTextOnly) {
    std::optional<std::u16string> whole = codec_.Decode(detected.encoding, text);
    if (!whole) throw NoMappingForUnicodeCharacter();
    decoded = std::move(*whole);
    cut = CutIntoSpans(
        decoded.size(), [&](std::size_t i) -> std::uint32_t { return decoded[i]; },
        SpansFor(decoded.size()));
  } else {
    if (!codec_.CanDecode(units, text)) throw NoMappingForUnicodeCharacter();
    cut = CutLoadedText(units, text, SpansFor(text.size()));
    // A last odd byte of UTF-16 is no part of the text: the loaded bytes
    // would not be saved as they are.
    if (TextCodec::UnitSize(units) == 2 && text.size() % 2 != 0) {
      cut.every_line_ends_with_crlf = false;
    }
  }

  block_ = std::make_shared<ByteBuffer>(std::move(content.bytes));
  size_ = content.size;
  mark_length_ = detected.mark_length;
  units_ = units;
  decoded_ = std::move(decoded);
  spans_ = std::move(cut.lines);
  nul_line_ = cut.nul_line;
  in_crlf_form_ = cut.every_line_ends_with_crlf;
}

std::u16string_view LoadedLines::Line(std::size_t index, std::u16string& scratch) const {
  const LineSpan span = spans_[index];
  return LineOfSpan(span.begin, span.length, scratch);
}

std::u16string_view LoadedLines::LineOfSpan(std::size_t begin, std::size_t length,
                                            std::u16string& scratch) const {
  if (units_ == LineUnits::kWholeTextOnly) {
    return std::u16string_view(decoded_).substr(begin, length);
  }
  const std::size_t unit = UnitSize();
  return LineOfUnits(Text().substr(begin * unit, length * unit), scratch);
}

std::u16string_view LoadedLines::LineOfUnits(std::string_view bytes,
                                             std::u16string& scratch) const {
  if (const std::optional<std::u16string_view> units = AsNativeCodeUnits(units_, bytes)) {
    return *units;
  }
  codec_.DecodeLine(units_, bytes, scratch);
  return scratch;
}

std::u16string_view LoadedLines::LineBeginningAt(std::size_t begin, std::u16string& scratch) const {
  return LineOfSpan(begin, LineEnd(begin) - begin, scratch);
}

const void* LoadedLines::UnitsAt(std::size_t begin) const {
  if (units_ == LineUnits::kWholeTextOnly) return decoded_.data() + begin;
  return Text().data() + begin * UnitSize();
}

std::size_t LoadedLines::LineEnd(std::size_t begin) const {
  std::size_t i = begin;
  if (units_ == LineUnits::kWholeTextOnly) {
    while (i < decoded_.size() && !IsLineStop(decoded_[i])) ++i;
    return i;
  }
  // As the load cut the lines: a last odd byte of UTF-16 is no unit.
  const std::string_view text = Text();
  if (const UnicodeForm* form = FormOfUnits(units_); form && form->unit_size == 2) {
    while (i < text.size() / 2 && !IsLineStop(Utf16UnitAt(form->order, text, i))) ++i;
    return i;
  }
  while (i < text.size() && !IsLineStop(static_cast<std::uint8_t>(text[i]))) ++i;
  return i;
}

char* LoadedLines::OwnBlock() {
  if (block_.use_count() > 1) {
    auto own = std::make_shared<ByteBuffer>();
    own->Resize(block_->Size());
    if (block_->Size() != 0) std::memcpy(own->Data(), block_->Data(), block_->Size());
    block_ = std::move(own);
  }
  return block_->Data() + size_;
}

char* LoadedLines::GrowSpaceAfter(std::size_t size) {
  OwnBlock();
  const std::size_t needed = size_ + size;
  if (needed > block_->Size()) {
    // Where the heap can, a large block grows where it lies, without a copy.
    block_->Resize(GrownSize(needed, block_->Size(), kMoreSpace));
  }
  return OwnBlock();
}

char* LoadedLines::SetSpaceAfter(std::size_t size) {
  OwnBlock();
  block_->Resize(size_ + size);
  return OwnBlock();
}

}  // namespace addkvqs
