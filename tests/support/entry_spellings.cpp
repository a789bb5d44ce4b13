/*
 * Reads the JSON table of entry spellings and turns its placeholder lines into concrete history
 * lines for one target directory. The table is parsed once, on first use, and shared by later
 * callers. A test builds the map of directory placeholders, adds the two name placeholders for a
 * file, and passes the map with a row's text to be filled. A missing required member and a
 * placeholder without a value both throw, so a broken table stops the test instead of weakening
 * it.
 */
#include "tests/support/entry_spellings.h"

#include <algorithm>
#include <stdexcept>

#include "common/utf.h"
#include "entry_spellings_text.h"
#include "tests/support/json_value.h"

namespace addkvqs::testing {
namespace {

// More steps to the parent than any target directory of the tests is deep.
constexpr int kParentSteps = 40;

std::u16string AsciiCapitals(std::u16string_view text) {
  std::u16string capitals(text);
  for (char16_t& c : capitals) {
    if (c >= u'a' && c <= u'z') c -= 0x20;
  }
  return capitals;
}

const JsonValue& Member(const JsonValue& object, std::u16string_view name) {
  const JsonValue* member = object.Find(name);
  if (member == nullptr) {
    throw std::invalid_argument("entry spellings: a row without " +
                                EncodeUtf8(name, LoneSurrogate::kReplace));
  }
  return *member;
}

// A row may leave this member out, which counts as false; Member throws in the same case.
bool Flag(const JsonValue& row, std::u16string_view name) {
  const JsonValue* member = row.Find(name);
  return member != nullptr && member->flag;
}

EntrySpelling SpellingOf(const JsonValue& row) {
  EntrySpelling spelling;
  spelling.what = Member(row, u"what").text;
  spelling.entry = Member(row, u"entry").text;
  if (const JsonValue* file = row.Find(u"file")) spelling.file = file->text;
  spelling.listed = Member(row, u"listed").flag;
  spelling.windows = Flag(row, u"windows");
  return spelling;
}

std::vector<EntrySpelling> ReadTable() {
  const JsonValue document = ParseJson(kEntrySpellingsJson);
  std::vector<EntrySpelling> spellings;
  for (const JsonValue& row : Member(document, u"spellings").items) {
    spellings.push_back(SpellingOf(row));
  }
  return spellings;
}

}  // namespace

// The static is initialised by the first call. If ReadTable throws, it stays uninitialised and the
// next call parses again.
const std::vector<EntrySpelling>& EntrySpellings() {
  static const std::vector<EntrySpelling> spellings = ReadTable();
  return spellings;
}

SpellingPlaces DirectoryPlaces(std::u16string_view directory, const PathStyle& style) {
  const std::u16string dir(directory);
  const std::u16string sep(1, style.separator);
  // "C:\" or "/".
  const std::size_t root_length = style.windows_form ? 3 : 1;
  std::u16string parents;
  // Steps beyond the root stay at the root, so a surplus of them still ends there, however deep
  // the directory is.
  for (int i = 0; i < kParentSteps; ++i) parents += u".." + sep;
  std::u16string slashed = dir;
  std::replace(slashed.begin(), slashed.end(), u'\\', u'/');
  std::u16string on_other_drive = dir;
  // The result must differ from the drive in either case: "C:\work" gives "D:\work", while
  // "d:\work" gives "E:\work".
  if (style.windows_form) on_other_drive[0] = AsciiCapitals(dir.substr(0, 1)) == u"D" ? u'E' : u'D';
  // For "C:\work\kvq", base is "kvq", below_root is "work\kvq" and drive is "C:". For a root, base
  // is empty, since nothing follows the last separator.
  return {
      {u"dir", dir},
      {u"DIR", AsciiCapitals(dir)},
      {u"sep", sep},
      {u"base", dir.substr(dir.find_last_of(style.separator) + 1)},
      {u"below_root", dir.substr(std::min(root_length, dir.size()))},
      {u"parents", parents},
      {u"slashed_dir", slashed},
      {u"drive", style.windows_form ? dir.substr(0, 2) : std::u16string()},
      {u"dir_on_other_drive", on_other_drive},
  };
}

SpellingPlaces WithFile(SpellingPlaces places, std::u16string_view name,
                        std::u16string_view upper) {
  places.insert_or_assign(u"name", std::u16string(name));
  places.insert_or_assign(u"NAME", std::u16string(upper));
  return places;
}

// Copies the text up to each brace pair, then the value: with dir "C:\work", sep "\" and name
// "a.kvq", "{dir}{sep}{name}" gives "C:\work\a.kvq". Inserted values are not scanned again, so
// braces in a file name survive. An opening brace that is never closed stays as plain text.
std::u16string Filled(std::u16string_view text, const SpellingPlaces& places) {
  std::u16string filled;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find(u'{', at);
    const std::size_t close = text.find(u'}', open);
    if (open == std::u16string_view::npos || close == std::u16string_view::npos) break;
    const auto value = places.find(text.substr(open + 1, close - open - 1));
    if (value == places.end()) {
      throw std::invalid_argument(
          "entry spellings: no value for " +
          EncodeUtf8(text.substr(open, close - open + 1), LoneSurrogate::kReplace));
    }
    filled += text.substr(at, open - at);
    filled += value->second;
    at = close + 1;
  }
  filled += text.substr(std::min(at, text.size()));
  return filled;
}

}  // namespace addkvqs::testing
