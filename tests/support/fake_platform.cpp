/*
 * Plays the operating system from memory: files and directories, standard streams, code pages,
 * case mapping and process queries all answer from public members that a test sets, and log what
 * was asked of them. Failures go through Fail, which throws an OS error with the text found in
 * error_texts. Files, listings and converters are separate objects that refer back to the
 * platform, so it must outlive them. The character tables are small fixed rules, which makes
 * conversions give the same result on any machine.
 */
#include "tests/support/fake_platform.h"

#include <algorithm>
#include <stdexcept>

#include "common/error_messages.h"
#include "common/utf.h"

namespace addkvqs::testing {
namespace {

constexpr ErrorCode kFileNotFound = 2;
constexpr ErrorCode kNotSupported = 50;
constexpr ErrorCode kInvalidParameter = 87;
constexpr ErrorCode kInvalidName = 123;

bool IsSeparator(char16_t c) {
  return c == u'\\' || c == u'/';
}

// Used on both sides of the current directory's life: for the lookup in existing_directories and
// for the value stored after a change. `C:\work\\` loses both separators.
std::u16string WithoutTrailingSeparator(std::u16string path) {
  // "C:\" and "/" keep theirs: they are roots.
  while (path.size() > 1 && IsSeparator(path.back()) && !(path.size() == 3 && path[1] == u':')) {
    path.pop_back();
  }
  return path;
}

// Resolves `.` and `..` of a run of components below a root.
std::vector<std::u16string> Components(std::u16string_view rest) {
  std::vector<std::u16string> components;
  std::size_t begin = 0;
  // Runs once more when begin equals the size, which yields an empty piece that is skipped; then
  // begin passes the size and the loop ends.
  while (begin <= rest.size()) {
    std::size_t end = begin;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::u16string component(rest.substr(begin, end - begin));
    if (component == u"..") {
      // A `..` with nothing before it is ignored, so no path climbs above its root.
      if (!components.empty()) components.pop_back();
    } else if (!component.empty() && component != u".") {
      components.push_back(component);
    }
    begin = end + 1;
  }
  return components;
}

// The stand-in ANSI table: 80 is the euro sign, 81 has no mapping, and 8D
// reads as the same character as E9, as a best-fit byte does, so that it
// writes back as E9.
std::u16string DecodeFakeAnsi(std::string_view bytes) {
  std::u16string text;
  for (char c : bytes) {
    // Plain char may be signed, and then 0x80 would be negative and match none of the cases below.
    const auto b = static_cast<unsigned char>(c);
    text += b == 0x80   ? u'\x20AC'
            : b == 0x81 ? u'\xFFFD'
            : b == 0x8D ? u'\x00E9'
                        : static_cast<char16_t>(b);
  }
  return text;
}

std::string EncodeFakeAnsi(std::u16string_view text) {
  std::string bytes;
  for (char16_t c : text) {
    // Left out are the three values whose bytes decode to something else: U+0080, U+0081 and
    // U+008D turn into `?`. Every byte but 81 and 8D therefore survives decoding and encoding
    // again.
    if (c < 0x80 || (c >= 0x82 && c <= 0xFF && c != 0x8D)) {
      bytes += static_cast<char>(c);
    } else if (c == 0x20AC) {
      bytes += '\x80';
    } else {
      bytes += '?';
    }
  }
  return bytes;
}

std::u16string DecodeLatin1(std::string_view bytes) {
  std::u16string text(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) text[i] = static_cast<unsigned char>(bytes[i]);
  return text;
}

std::string EncodeLatin1(std::u16string_view text) {
  std::string bytes(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Works per UTF-16 unit, so a character outside the basic plane, being a surrogate pair,
    // becomes two question marks.
    bytes[i] = text[i] <= 0xFF ? static_cast<char>(text[i]) : '?';
  }
  return bytes;
}

// The stand-in double-byte code pages (see fake_platform.h). The lead bytes
// that have characters of their own each have 188, in the order of the
// lead bytes and then of the second bytes, from U+4E00 on.
constexpr char16_t kFirstPairCharacter = 0x4E00;
// 40 to FC is 189 values, less the excluded 7F.
constexpr unsigned kSecondBytes = 188;
// 31 for 81 to 9F, 13 for E0 to EC, one for EF and three for FA to FC. OwnLeadIndex and
// LeadOfIndex have to agree with this sum.
constexpr unsigned kOwnLeadBytes = 48;

bool IsFakeLeadByte(unsigned byte) {
  // Wider than the set with characters: F0 to F9 count as lead bytes and take a second byte with
  // them, but the pair decodes to U+FFFD.
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool IsFakeSecondByte(unsigned byte) {
  return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

// The place of a lead byte among those with characters of their own, or -1.
int OwnLeadIndex(unsigned lead) {
  // Numbers the ranges without gaps: 81 is 0, E0 is 31, EF is 44 and FA is 45. ED and EE give -1
  // here; FakePairCharacter redirects them before it asks.
  if (lead >= 0x81 && lead <= 0x9F) return static_cast<int>(lead - 0x81);
  if (lead >= 0xE0 && lead <= 0xEC) return static_cast<int>(31 + lead - 0xE0);
  if (lead == 0xEF) return 44;
  if (lead >= 0xFA && lead <= 0xFC) return static_cast<int>(45 + lead - 0xFA);
  return -1;
}

// The inverse of OwnLeadIndex, for an index from 0 to 47; a larger one would run past FC.
unsigned LeadOfIndex(unsigned index) {
  if (index < 31) return 0x81 + index;
  if (index < 44) return 0xE0 + index - 31;
  if (index == 44) return 0xEF;
  return 0xFA + index - 45;
}

char16_t FakePairCharacter(unsigned lead, unsigned second) {
  // ED and EE lead the same characters as FA and FB.
  if (lead == 0xED || lead == 0xEE) lead += 0xFA - 0xED;
  const int index = OwnLeadIndex(lead);
  if (index < 0) return u'\xFFFD';
  // Closes the gap at 7F, so that 7E has place 62 and 80 has place 63. The pair 82 80 is then 1 *
  // 188 + 63 = 251 places after U+4E00, which is U+4EFB.
  const unsigned place = second < 0x7F ? second - 0x40 : second - 0x41;
  return static_cast<char16_t>(kFirstPairCharacter + static_cast<unsigned>(index) * kSecondBytes +
                               place);
}

std::u16string DecodeFakeDoubleByte(std::string_view bytes, bool any_second_byte) {
  std::u16string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!IsFakeLeadByte(byte)) {
      // Single bytes: ASCII stands for itself, A1 to DF map to the half-width forms from U+FF61
      // on, and the rest, 80, A0 and FD to FF, have no character.
      text += byte < 0x80                    ? static_cast<char16_t>(byte)
              : byte >= 0xA1 && byte <= 0xDF ? static_cast<char16_t>(0xFF61 + byte - 0xA1)
                                             : u'\xFFFD';
      continue;
    }
    // The 0 for a missing byte is no valid second byte, so a lead byte at the very end falls
    // through to the replacement character.
    const unsigned next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    if (i + 1 < bytes.size() && IsFakeSecondByte(next)) {
      text += FakePairCharacter(byte, next);
      ++i;
      continue;
    }
    text += u'\xFFFD';
    // The two double-byte pages differ here, in whether a bad second byte is swallowed. The bytes
    // 81 20 41 decode to U+FFFD and `A` when it is, and to U+FFFD, a space and `A` when it is not.
    // A zero byte is kept in both.
    if (any_second_byte && i + 1 < bytes.size() && next != 0) ++i;
  }
  return text;
}

std::string EncodeFakeDoubleByte(std::u16string_view text) {
  std::string bytes;
  for (const char16_t c : text) {
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (c >= 0xFF61 && c <= 0xFF9F) {
      bytes += static_cast<char>(0xA1 + c - 0xFF61);
    } else if (c >= kFirstPairCharacter && c < kFirstPairCharacter + kOwnLeadBytes * kSecondBytes) {
      const unsigned place = c - kFirstPairCharacter;
      // Splits the place back into lead and second byte. U+4EFB has place 251, which is 1 * 188 +
      // 63: index 1 is lead 82, and 63 is not below 3F, so the second byte is 41 + 3F = 80.
      const unsigned second = place % kSecondBytes;
      // LeadOfIndex never gives ED or EE, so a pair led by ED decodes but is written back with FA:
      // ED 40 returns as FA 40.
      bytes += static_cast<char>(LeadOfIndex(place / kSecondBytes));
      bytes += static_cast<char>(second < 0x3F ? 0x40 + second : 0x41 + second);
    } else {
      bytes += '?';
    }
  }
  return bytes;
}

// The stand-in lower-case table: ASCII, Latin-1 and the Greek capitals,
// each to its small letter; Greek makes the tests see a script whose
// capitals are not a fixed distance from their small letters.
char16_t Lowered(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 0x20;
  // D7 is the multiplication sign, which has no small letter.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  // 3A2 is an unassigned place among the Greek capitals.
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  switch (c) {
    case 0x386:
      return 0x3AC;
    case 0x388:
    case 0x389:
    case 0x38A:
      // The accented capitals lie at other distances than the plain ones: 388 + 37 is 3AD, while
      // 391 moves by 32.
      return c + 37;
    case 0x38C:
      return 0x3CC;
    case 0x38E:
    case 0x38F:
      return c + 63;
    default:
      return c;
  }
}

class FakeListing : public DirectoryListing {
 public:
  FakeListing(std::vector<DirectoryEntry> entries, int& open)
      : entries_(std::move(entries)), open_(open) {
    // Counted by the object's lifetime, so a listing dropped halfway is still seen as closed.
    ++open_;
  }
  ~FakeListing() override { --open_; }
  bool Next(DirectoryEntry& entry) override {
    // Once at the end it stays there: further calls return false and leave `entry` as it was.
    if (next_ == entries_.size()) return false;
    entry = entries_[next_++];
    return true;
  }

 private:
  std::vector<DirectoryEntry> entries_;
  std::size_t next_ = 0;
  int& open_;
};

}  // namespace

std::optional<std::u16string> WindowsFullPath(std::u16string_view current,
                                              std::u16string_view path) {
  // ExpandFullPathInto turns the missing answer into an invalid-name failure.
  if (path.empty()) return std::nullopt;
  std::u16string p(path);
  std::replace(p.begin(), p.end(), u'/', u'\\');
  // Such a path skips all that follows: no trimming, no resolving of `.` and `..`. The slashes
  // have been turned by now, so `//?/C:/a` also ends here, as `\\?\C:\a`.
  if (p.starts_with(u"\\\\?\\")) return p;
  const bool trailing_separator = p.back() == u'\\';
  if (!trailing_separator) {
    // Trailing periods and blanks of the last component go.
    const std::size_t last = p.find_last_of(u'\\') + 1;
    const std::u16string_view component = std::u16string_view(p).substr(last);
    if (component != u"." && component != u"..") {
      // Cuts from the end, but never past the start of the component: `C:\a\b. .` becomes
      // `C:\a\b`. Periods inside a name stay.
      std::size_t end = p.size();
      while (end > last && (p[end - 1] == u'.' || p[end - 1] == u' ')) --end;
      p.resize(end);
    }
  }
  // Nothing but periods and blanks: the directory itself.
  if (p.empty()) p = u".\\";
  std::u16string root;
  std::u16string rest;
  // Taken from `current` unchanged, so a relative path inherits the letter's case from there.
  const std::u16string_view current_drive = current.substr(0, 2);
  if (p.starts_with(u"\\\\")) {
    // \\server\share is the root.
    std::size_t end = p.find(u'\\', 2);
    // Finds the separator after the share. Without one, the whole path is the root and nothing is
    // left to resolve, so `..` can remove neither server nor share.
    if (end != std::u16string::npos) end = p.find(u'\\', end + 1);
    root = p.substr(0, end);
    if (end != std::u16string::npos) rest = p.substr(end);
  } else if (p.size() >= 2 && p[1] == u':') {
    root = p.substr(0, 2);
    if (p.size() > 2 && p[2] == u'\\') {
      rest = p.substr(2);
    } else if ((root[0] | 0x20) == (current_drive[0] | 0x20)) {
      // Setting bit 0x20 compares the two drive letters without regard to ASCII case. A bare `C:`
      // leaves nothing after the separator and gives the current directory itself.
      rest = std::u16string(current.substr(2)) + u'\\' + p.substr(2);
      root = current_drive;
    } else {
      rest = u'\\' + p.substr(2);
    }
  } else if (p.front() == u'\\') {
    root = current_drive;
    rest = p;
  } else {
    root = current_drive;
    // In `C:\work`, the path `..\x` makes the rest `\work\..\x`, which resolves to `x` and gives
    // `C:\x`.
    rest = std::u16string(current.substr(2)) + u'\\' + p;
  }
  std::u16string full = root;
  for (const std::u16string& component : Components(rest)) {
    full += u'\\';
    full += component;
  }
  // Components drops empty pieces and with them a closing separator, which is put back here: `a\`
  // stays a directory form, `C:\work\a\`.
  if (full == root || trailing_separator || p.back() == u'\\') full += u'\\';
  return full;
}

namespace {

// One write as `faults` let it through (see FileFaults::writes): the bytes
// accepted go onto `bytes`, and the write onto `writes`.
std::size_t TakeWrite(const std::vector<std::size_t>& faults, std::vector<FileWrite>& writes,
                      std::string& bytes, const char* from, std::size_t count) {
  std::size_t accepted = count;
  // The log doubles as the counter, so whoever clears it also starts the faults from the
  // beginning. Writes beyond the list keep the full count.
  if (writes.size() < faults.size()) accepted = std::min(count, faults[writes.size()]);
  writes.push_back({count, accepted});
  // Without the platform's text: an unnamed file's write touches nothing
  // of the platform.
  if (accepted == 0 && count > 0) throw MakeOSError(kFakeWriteFault, u"");
  // Only the accepted front part is stored; the caller learns from the result how much is left to
  // hand over.
  bytes.append(from, accepted);
  return accepted;
}

}  // namespace

// A view onto one path of the platform. Two open files of the same path share bytes, write log and
// faults, but each has its own read position.
class FakePlatform::FakeFile : public File {
 public:
  FakeFile(FakePlatform& platform, std::u16string path)
      : platform_(platform), path_(std::move(path)) {
    ++platform_.open_files;
  }
  ~FakeFile() override { --platform_.open_files; }

  // A write or a touch changes both times.
  FileStamp Stamp() override {
    // A path never created or touched has no entry yet and starts at 0.
    const std::int64_t modified = platform_.modified_[path_];
    return {Size(), modified, modified};
  }
  std::uint64_t SizeFromPosition() override { return Size() - position_; }

  std::size_t Read(char* into, std::size_t count) override {
    const FileFaults& faults = Faults();
    if (faults.read_error != 0) platform_.Fail(faults.read_error);
    const std::string& bytes = platform_.files[path_];
    // Reported size and real bytes are kept apart on purpose of the data: Stamp and
    // SizeFromPosition follow reported_size, while a read stops where the bytes do.
    std::size_t take = std::min(count, bytes.size() - position_);
    if (faults.read_limit) take = std::min(take, *faults.read_limit);
    std::copy_n(bytes.data() + position_, take, into);
    position_ += take;
    return take;
  }

  std::size_t Write(const char* from, std::size_t count) override {
    const FileFaults& faults = Faults();
    // Appends at the end of the stored bytes, whatever the read position is.
    return TakeWrite(faults.writes, platform_.file_writes[path_], platform_.files[path_], from,
                     count);
  }

  void Close() override {
    // Thrown before after_close, so the hook runs only for closes that succeeded.
    if (Faults().close_error != 0) platform_.Fail(Faults().close_error);
    if (platform_.after_close) platform_.after_close(path_);
  }

 private:
  const FileFaults& Faults() { return platform_.file_faults[path_]; }
  std::uint64_t Size() {
    const auto& reported = Faults().reported_size;
    return reported ? *reported : platform_.files[path_].size();
  }

  FakePlatform& platform_;
  std::u16string path_;
  std::size_t position_ = 0;
};

// Between creation and Close this object alone holds the data, and the path has no new content on
// the platform. Destroying it without Close drops the bytes.
class FakePlatform::FakeUnnamedFile : public UnnamedFile {
 public:
  FakeUnnamedFile(FakePlatform& platform, std::u16string path)
      : platform_(platform), path_(std::move(path)), faults_(platform.unnamed_writes) {
    ++platform_.open_files;
  }
  ~FakeUnnamedFile() override { --platform_.open_files; }

  FileStamp Stamp() override { return {bytes_.size(), 0}; }
  std::uint64_t SizeFromPosition() override { return 0; }
  std::size_t Read(char*, std::size_t) override { return 0; }

  // Touches nothing of the platform: it may run on another thread.
  std::size_t Write(const char* from, std::size_t count) override {
    return TakeWrite(faults_, writes_, bytes_, from, count);
  }

  void Flush() override {
    if (flush_error_ != 0) throw MakeOSError(flush_error_, error_text_);
  }

  void Close() override {
    if (platform_.unnamed_name_error != 0) platform_.Fail(platform_.unnamed_name_error);
    // The path joins `named` only once naming has succeeded, whereas made_unnamed lists it from
    // creation on. The hook comes last and so finds bytes, time and write log in place.
    platform_.named.push_back(path_);
    platform_.files[path_] = bytes_;
    ++platform_.modified_[path_];
    platform_.file_writes[path_] = writes_;
    if (platform_.after_close) platform_.after_close(path_);
  }

 private:
  FakePlatform& platform_;
  std::u16string path_;
  const std::vector<std::size_t> faults_;
  // Reads platform_, and the next member reads this one, so their order of declaration matters.
  // Faults set on the platform after creation do not reach this file, except unnamed_name_error,
  // which Close looks up.
  const ErrorCode flush_error_ = platform_.unnamed_flush_error;
  const std::u16string error_text_ = platform_.ErrorText(flush_error_);
  std::string bytes_;
  std::vector<FileWrite> writes_;
};

// The expander is the Windows one in either style; with the current directory `/work`, a test has
// to set its own before it expands paths.
FakePlatform::FakePlatform(PathStyle path_style) : style(path_style), expander(WindowsFullPath) {
  current_directory = style.windows_form ? u"C:\\work" : u"/work";
}

void FakePlatform::Fail(ErrorCode code) {
  throw MakeOSError(code, ErrorText(code));
}

std::string FakePlatform::Written(StdStream stream) const {
  std::string bytes;
  for (const StreamWrite& write : stream_writes) {
    // Failed writes stay in the log but add no bytes here. The rest join in call order, even where
    // writes to another stream lie between them.
    if (write.stream == stream && !write.failed) bytes += write.bytes;
  }
  return bytes;
}

void FakePlatform::ChangeDirectory(std::u16string_view path) {
  directory_changes.emplace_back(path);
  const FullPath full = ExpandFullPath(path);
  if (!DirectoryExists(full.path)) Fail(kFileNotFound);
  // Stored without a closing separator, roots aside, and only after the directory was found.
  current_directory = WithoutTrailingSeparator(full.path);
}

void FakePlatform::ExpandFullPathInto(std::u16string_view path, FullPath& full) {
  const auto given = expansion_results.find(std::u16string(path));
  if (given != expansion_results.end()) {
    // A failing entry uses last_error as the code to throw; a successful one hands it on beside
    // the path.
    if (!given->second.ok) Fail(given->second.last_error);
    full = {given->second.path, given->second.last_error};
    return;
  }
  std::optional<std::u16string> expanded = expander(current_directory, path);
  if (!expanded) Fail(kInvalidName);
  full = {std::move(*expanded), 0};
}

bool FakePlatform::DirectoryExists(std::u16string_view path) {
  return existing_directories.contains(WithoutTrailingSeparator(std::u16string(path)));
}

std::unique_ptr<DirectoryListing> FakePlatform::FindFiles(std::u16string_view pattern) {
  find_patterns.emplace_back(pattern);
  const auto listing = listings.find(std::u16string(pattern));
  // A pattern with an empty list is different: it starts, and its first Next returns false.
  if (listing == listings.end()) Fail(kFileNotFound);
  return std::make_unique<FakeListing>(listing->second, open_listings);
}

void FakePlatform::LowerCase(std::u16string& text) {
  // Each unit maps to exactly one unit, so the text can be changed in place and keeps its length.
  for (char16_t& c : text) c = Lowered(c);
}

std::unique_ptr<File> FakePlatform::OpenExisting(std::u16string_view path) {
  const std::u16string name(path);
  opened.push_back(name);
  // Looked up before the file itself, so an error can be set for a path that does not exist.
  if (const auto error = open_errors.find(name); error != open_errors.end()) Fail(error->second);
  if (!files.contains(name)) Fail(kFileNotFound);
  return std::make_unique<FakeFile>(*this, name);
}

std::unique_ptr<File> FakePlatform::CreateAlways(std::u16string_view path) {
  const std::u16string name(path);
  created.push_back(name);
  if (const auto error = create_errors.find(name); error != create_errors.end()) {
    Fail(error->second);
  }
  // Truncates an existing file or adds an empty one, then moves the time on, so that a stamp taken
  // earlier no longer matches.
  files[name].clear();
  ++modified_[name];
  file_writes[name].clear();
  return std::make_unique<FakeFile>(*this, name);
}

std::unique_ptr<UnnamedFile> FakePlatform::CreateUnnamed(std::u16string_view path) {
  const std::u16string name(path);
  // Comes before the create errors: where unnamed files are off, a path with its own error still
  // fails with not supported.
  if (!unnamed_files) Fail(kNotSupported);
  if (const auto error = create_errors.find(name); error != create_errors.end()) {
    Fail(error->second);
  }
  made_unnamed.push_back(name);
  return std::make_unique<FakeUnnamedFile>(*this, name);
}

void FakePlatform::ReplaceWithBackup(std::u16string_view replaced, std::u16string_view replacement,
                                     std::u16string_view backup, const LastLook& last_look) {
  replacements.push_back(
      {std::u16string(replaced), std::u16string(replacement), std::u16string(backup)});
  if (before_last_look) before_last_look();
  // Sees the files as before_last_look left them; an exception from it ends the call before the
  // swap.
  last_look();
  if (replace_error != 0) Fail(replace_error);
  const std::u16string old_name(replaced);
  const std::u16string new_name(replacement);
  if (!files.contains(old_name) || !files.contains(new_name)) Fail(kFileNotFound);
  // Copies the old bytes away first, since the next line overwrites them. The write logs and times
  // stay under their paths; only bytes move.
  files[std::u16string(backup)] = files[old_name];
  files[old_name] = files[new_name];
  files.erase(new_name);
}

// UTF-8, the stand-in ANSI code pages, and UTF-16 in name only: the
// history's codec converts UTF-16 itself.
class FakePlatform::FakeConverter final : public CodePageConverter {
 public:
  FakeConverter(const FakePlatform& platform, std::uint32_t code_page)
      : platform_(platform), code_page_(code_page) {}

  // `strict` matters for UTF-8 alone; the other tables decode the same way in both modes. The
  // UTF-16 pages can be opened but have no branch here, so they answer nothing.
  std::optional<std::u16string> Decode(std::string_view bytes, bool strict) const override {
    if (code_page_ == kCodePageUtf8) {
      if (strict) return DecodeUtf8Strict(bytes);
      return DecodeUtf8Lenient(bytes, InvalidUtf8::kReplace);
    }
    if (code_page_ == kFakeAnsiCodePage) return DecodeFakeAnsi(bytes);
    if (code_page_ == kLatin1CodePage) return DecodeLatin1(bytes);
    if (code_page_ == kFakeDoubleByteCodePage || code_page_ == kFakeDoubleByteAnyTrailCodePage) {
      return DecodeFakeDoubleByte(bytes, code_page_ == kFakeDoubleByteAnyTrailCodePage);
    }
    return std::nullopt;
  }

  std::string Encode(std::u16string_view text) const override {
    // The lone surrogates are read at each call, so that a test may change them after the
    // converter was opened.
    if (code_page_ == kCodePageUtf8) return EncodeUtf8(text, platform_.utf8_lone_surrogates);
    if (code_page_ == kFakeAnsiCodePage) return EncodeFakeAnsi(text);
    if (code_page_ == kLatin1CodePage) return EncodeLatin1(text);
    if (code_page_ == kFakeDoubleByteCodePage || code_page_ == kFakeDoubleByteAnyTrailCodePage) {
      return EncodeFakeDoubleByte(text);
    }
    return {};
  }

 private:
  const FakePlatform& platform_;
  std::uint32_t code_page_;
};

std::unique_ptr<CodePageConverter> FakePlatform::OpenCodePage(std::uint32_t code_page) {
  // Logged before the check, so refused code pages are listed as well.
  opened_code_pages.push_back(code_page);
  const bool usable = code_page == kCodePageUtf8 || code_page == kCodePageUtf16LE ||
                      code_page == kCodePageUtf16BE || code_page == kFakeAnsiCodePage ||
                      code_page == kLatin1CodePage || code_page == kFakeDoubleByteCodePage ||
                      code_page == kFakeDoubleByteAnyTrailCodePage;
  if (!usable) Fail(kInvalidParameter);
  return std::make_unique<FakeConverter>(*this, code_page);
}

StreamInfo FakePlatform::DescribeStream(StdStream stream) {
  // The enumerator's value is the array index, for the stream kinds and the write counters too.
  ++stream_queries[static_cast<int>(stream)];
  switch (const StreamKind kind = stream_kinds[static_cast<int>(stream)]) {
    case StreamKind::kCharacterDevice:
      return {kind, console_code_page};
    case StreamKind::kOther:
      return {kind, redirected_code_page};
    // A missing stream gets a default StreamInfo without any of the code pages set for the other
    // kinds.
    case StreamKind::kMissing:
      break;
  }
  return {};
}

FailureKind FakePlatform::Classify(ErrorCode code) const {
  const auto found = failure_kinds.find(code);
  return found == failure_kinds.end() ? FailureKind::kOther : found->second;
}

void FakePlatform::WriteStream(StdStream stream, std::string_view bytes) {
  const int index = static_cast<int>(stream);
  // Counts from 1, per stream, unlike the file write faults. An error under key 2 hits the second
  // write; that one counts as well, so the write after it is number 3.
  const std::size_t number = ++stream_write_count_[index];
  const auto error = stream_write_errors[index].find(number);
  const bool failed = error != stream_write_errors[index].end();
  // Logged before the throw, with the flag by which Written leaves it out.
  stream_writes.push_back({stream, std::string(bytes), failed});
  if (failed) Fail(error->second);
}

bool FakePlatform::IsWow64() {
  ++wow64_queries;
  if (wow64_error != 0) Fail(wow64_error);
  return wow64;
}

std::u16string FakePlatform::SearchExecutable(std::u16string_view name) {
  searched_names.emplace_back(name);
  // Comes first and is a plain std::runtime_error, not one made by MakeOSError, so callers can be
  // tested against an exception of another type.
  if (search_throws_foreign) throw std::runtime_error("not of the family");
  if (search_error != 0) Fail(search_error);
  const auto found = executables.find(std::u16string(name));
  // A name that is not found is no failure: the result is an empty string.
  return found == executables.end() ? std::u16string() : found->second;
}

std::u16string FakePlatform::ErrorText(ErrorCode code) {
  const auto text = error_texts.find(code);
  // A code without a text gives an empty one, so Fail works for codes a test never described.
  return text == error_texts.end() ? std::u16string() : text->second;
}

}  // namespace addkvqs::testing
