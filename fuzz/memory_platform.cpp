/*
 * Keeps each file as a byte string in a map from path to contents, and hands out file objects that
 * read and append directly on those strings. PutFile seeds an entry, OpenExisting and CreateAlways
 * open one, and FileBytes shows what has been written. Text conversion goes to the shared UTF-8
 * codec or to the byte-per-unit pair below. Most other calls print their name and abort.
 */
#include "fuzz/memory_platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/utf.h"

namespace addkvqs::fuzz {
namespace {

constexpr ErrorCode kFileNotFound = 2;

// Being noreturn, it lets the non-void methods below end without a return value.
[[noreturn]] void NotProvided(const char* call) {
  std::fprintf(stderr, "memory platform: %s is not provided\n", call);
  std::abort();
}

// An open file over bytes held by the platform: reads from the start,
// writes append.
class MemoryFile final : public File {
 public:
  // Holds a reference, not a copy: the map entry must outlive this object, and writes show in
  // FileBytes at once.
  explicit MemoryFile(std::string& bytes) : bytes_(bytes) {}

  FileStamp Stamp() override { return {bytes_.size(), 0}; }
  // The subtraction needs position_ to stay within the size; Read clamps its step and Write only
  // appends.
  std::uint64_t SizeFromPosition() override { return bytes_.size() - position_; }
  std::size_t Read(char* into, std::size_t count) override {
    const std::size_t available = bytes_.size() - position_;
    // With 10 bytes held and position 8, a request for 5 copies 2 and returns 2; the next returns
    // 0, which marks the end.
    if (count > available) count = available;
    if (count > 0) std::memcpy(into, bytes_.data() + position_, count);
    position_ += count;
    return count;
  }
  std::size_t Write(const char* from, std::size_t count) override {
    bytes_.append(from, count);
    return count;
  }
  // Nothing is buffered here and the map owns the bytes, so there is nothing to flush or release.
  void Close() override {}

 private:
  std::string& bytes_;
  std::size_t position_ = 0;
};

std::u16string DecodeLatin1(std::string_view bytes) {
  std::u16string text(bytes.size(), u'\0');
  // The cast to unsigned matters where char is signed: byte E9 must become 00E9, not FFE9.
  for (std::size_t i = 0; i < bytes.size(); ++i) text[i] = static_cast<std::uint8_t>(bytes[i]);
  return text;
}

std::string EncodeLatin1(std::u16string_view text) {
  std::string bytes(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The test is per code unit, so a surrogate pair comes out as two question marks.
    bytes[i] = text[i] <= 0xFF ? static_cast<char>(text[i]) : '?';
  }
  return bytes;
}

}  // namespace

void MemoryPlatform::PutFile(std::u16string_view path, std::string bytes) {
  files_.insert_or_assign(std::u16string(path), std::move(bytes));
}

const std::string* MemoryPlatform::FileBytes(std::u16string_view path) const {
  // The map's transparent comparator lets a view be looked up without building a string.
  const auto found = files_.find(path);
  return found == files_.end() ? nullptr : &found->second;
}

CommandLineArguments MemoryPlatform::Arguments() {
  NotProvided("Arguments");
}
std::u16string MemoryPlatform::CurrentDirectory() {
  NotProvided("CurrentDirectory");
}
bool MemoryPlatform::ChangeDirectory(std::u16string_view) {
  NotProvided("ChangeDirectory");
}

// Only error messages expand paths here; the name as given serves.
FullPathResult MemoryPlatform::ExpandFullPath(std::u16string_view path) {
  return {true, std::u16string(path), 0};
}

bool MemoryPlatform::DirectoryExists(std::u16string_view) {
  NotProvided("DirectoryExists");
}
std::unique_ptr<DirectoryListing> MemoryPlatform::FindFiles(std::u16string_view) {
  NotProvided("FindFiles");
}
void MemoryPlatform::LowerCase(std::u16string&) {
  NotProvided("LowerCase");
}

std::unique_ptr<File> MemoryPlatform::OpenExisting(std::u16string_view path) {
  const auto found = files_.find(path);
  if (found == files_.end()) throw EOSError(kFileNotFound, u"no such file");
  return std::make_unique<MemoryFile>(found->second);
}

std::unique_ptr<File> MemoryPlatform::CreateAlways(std::u16string_view path) {
  // Creates an empty entry for a new path; an existing one is emptied by the clear. Map nodes do
  // not move, so the reference survives later insertions.
  std::string& bytes = files_[std::u16string(path)];
  bytes.clear();
  return std::make_unique<MemoryFile>(bytes);
}

void MemoryPlatform::ReplaceWithBackup(std::u16string_view, std::u16string_view,
                                       std::u16string_view, const std::function<void()>&) {
  NotProvided("ReplaceWithBackup");
}

bool MemoryPlatform::IsCodePageUsable(std::uint32_t code_page) {
  // The UTF-16 pages count as usable, yet DecodeText and EncodeText abort on them.
  return code_page == kLatin1CodePage || code_page == kCodePageUtf8 ||
         code_page == kCodePageUtf16LE || code_page == kCodePageUtf16BE;
}

// UTF-8 as the POSIX platform converts it, so the round trip sees the same
// codec the tool uses there.
std::optional<std::u16string> MemoryPlatform::DecodeText(std::uint32_t code_page,
                                                         std::string_view bytes, bool strict) {
  if (code_page == kCodePageUtf8) {
    if (strict) return DecodeUtf8Strict(bytes);
    return DecodeUtf8Lenient(bytes, InvalidUtf8::kReplace);
  }
  // Every byte has a code unit here, so `strict` makes no difference.
  if (code_page == kLatin1CodePage) return DecodeLatin1(bytes);
  NotProvided("DecodeText for this code page");
}

std::string MemoryPlatform::EncodeText(std::uint32_t code_page, std::u16string_view text) {
  if (code_page == kCodePageUtf8) return EncodeUtf8(text, LoneSurrogate::kUnescape);
  if (code_page == kLatin1CodePage) return EncodeLatin1(text);
  NotProvided("EncodeText for this code page");
}

StreamKind MemoryPlatform::QueryStream(StdStream) {
  NotProvided("QueryStream");
}
std::uint32_t MemoryPlatform::ConsoleOutputCodePage() {
  NotProvided("ConsoleOutputCodePage");
}
std::uint32_t MemoryPlatform::RedirectedOutputCodePage() {
  NotProvided("RedirectedOutputCodePage");
}
void MemoryPlatform::WriteStream(StdStream, std::string_view) {
  NotProvided("WriteStream");
}
bool MemoryPlatform::IsWow64() {
  NotProvided("IsWow64");
}
std::u16string MemoryPlatform::SearchExecutable(std::u16string_view) {
  NotProvided("SearchExecutable");
}

// Returns empty text for every code instead of aborting, so error handling can continue.
std::u16string MemoryPlatform::ErrorText(ErrorCode) {
  return {};
}

}  // namespace addkvqs::fuzz
