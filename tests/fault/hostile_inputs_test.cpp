// Hostile and broken inputs, run through the built binary: names that try
// to smuggle a line into the history file, files planted in the place of
// the temporary file or the history file, names that are not UTF-8 and
// history files whose text is damaged. Each compares the exact bytes of
// both streams and the files left behind.
#include <gtest/gtest.h>

#include "tests/fault/hostile_support.h"

namespace addkvqs::fault {
namespace {

using namespace std::string_literals;

struct HostileCase {
  std::string name;
  std::function<void(const HostileDir&)> setup;
  Outcome due;
};

void PrintTo(const HostileCase& c, std::ostream* out) {
  *out << c.name;
}

const std::string kHistory = "\xEF\xBB\xBFzf=@{T}/listed.kvq\r\n";
const std::string kHistoryWithNul =
    "\xEF\xBB\xBF"
    "first\r\nsec\0ond\r\nthird\r\n"s;
const std::string kNoMapping =
    "EEncodingError: No mapping for the Unicode character exists in the target multi-byte code "
    "page\r\n";
const std::string kInvalidPath = "EArgumentException: Invalid characters in path\r\n";
const std::string kAddedNew = "Adding:   new.kvq\r\n1 files found; 1 files added to KVR.HST.\r\n";

// A target directory whose only kvq file has this name.
HostileCase NameRefused(std::string test_name, std::string file_name) {
  return {std::move(test_name),
          [=](const HostileDir& d) { d.MakeTarget(kHistory, {file_name}); },
          {"", kInvalidPath, [](const HostileDir&) { return Untouched(kHistory); }}};
}

// A history file of these bytes beside new.kvq, refused before the scan.
HostileCase HistoryUndecodable(std::string test_name, std::string history) {
  return {std::move(test_name),
          [=](const HostileDir& d) { d.MakeTarget(history, {"new.kvq"}); },
          {"", kNoMapping, [=](const HostileDir&) { return Untouched(history); }}};
}

// new.kvq beside a history file, where KVR.~ST is planted by `plant`.
HostileCase TemporaryPlanted(std::string test_name, std::function<void(const HostileDir&)> plant,
                             std::string error_text, Files left) {
  return {std::move(test_name),
          [=](const HostileDir& d) {
            d.MakeTarget(kHistory, {"new.kvq"});
            plant(d);
          },
          {"Adding:   new.kvq\r\n",
           "EFCreateError: Cannot create file \"{T}/KVR.~ST\". " + error_text + "\r\n",
           [=](const HostileDir&) {
             Files files = left;
             files.push_back({"t/KVR.HST", FileState::Regular(kHistory)});
             files.push_back({"t/KVR.HST.BAK", FileState::Absent()});
             return files;
           }}};
}

// A KVR.HST that is no regular file, put there by `plant`; nothing may
// block on it.
HostileCase HistoryNotRegular(std::string test_name, std::function<void(const HostileDir&)> plant,
                              std::string error_text, FileState history) {
  return {std::move(test_name),
          [=](const HostileDir& d) {
            MakeDirectory(d.Target());
            WriteBytes(d.Target() + "/new.kvq", "kvq");
            plant(d);
          },
          {"", "EFOpenError: Cannot open file \"{T}/KVR.HST\". " + error_text + "\r\n",
           [=](const HostileDir&) {
             return Files{{"t/KVR.HST", history},
                          {"t/KVR.~ST", FileState::Absent()},
                          {"t/KVR.HST.BAK", FileState::Absent()}};
           }}};
}

// A name that is not UTF-8 beside a history file in some encoding: the
// console shows its bytes, the history file gets nothing.
HostileCase NameNotUtf8(std::string test_name, std::string history) {
  return {std::move(test_name),
          [=](const HostileDir& d) { d.MakeTarget(history, {"bad\xFF.kvq"}); },
          {"Adding:   bad\xFF.kvq\r\n",
           "EEncodingError: Cannot save file \"{T}/KVR.HST\": line 2 cannot be written back "
           "unchanged in the file's encoding\r\n",
           [=](const HostileDir& d) { return Untouched(d.Fill(history)); }}};
}

std::vector<HostileCase> Cases() {
  const std::string utf16_history = "\xFF\xFE" + Utf16LE("zf=@{T}/listed.kvq\r\n");
  return {
      // No line can be injected through a name.
      NameRefused("line_feed_in_name", "x\nzf=@injected.kvq"),
      NameRefused("carriage_return_in_name", "x\rzf=@injected.kvq"),
      NameRefused("tab_in_name", "tab\there.kvq"),
      NameRefused("escape_in_name", "\x1B[2Jclear.kvq"),
      NameRefused("unit_separator_in_name", "\x1F.kvq"),
      NameRefused("quote_in_name", "say\"so\".kvq"),
      NameRefused("vertical_bar_in_name", "a|b.kvq"),
      {"next_line_character_is_no_line_break",
       [](const HostileDir& d) { d.MakeTarget(kHistory, {"nel\xC2\x85line.kvq"}); },
       {"Adding:   nel\xC2\x85line.kvq\r\n1 files found; 1 files added to KVR.HST.\r\n", "",
        [](const HostileDir&) {
          return Replaced(kHistory, kHistory + "zf=@{T}/nel\xC2\x85line.kvq\r\n");
        }}},

      // Whatever stands in the place of KVR.~ST is neither followed nor
      // written through.
      TemporaryPlanted("temporary_is_symlink_to_other_file",
                       [](const HostileDir& d) {
                         WriteBytes(d / "victim", "victim bytes\n");
                         MakeSymlink("../victim", d.Target() + "/KVR.~ST");
                       },
                       "Too many levels of symbolic links",
                       {{"victim", FileState::Regular("victim bytes\n")},
                        {"t/KVR.~ST", FileState::Symlink("../victim")}}),
      TemporaryPlanted(
          "temporary_is_dangling_symlink",
          [](const HostileDir& d) { MakeSymlink("../made-by-the-run", d.Target() + "/KVR.~ST"); },
          "Too many levels of symbolic links",
          {{"made-by-the-run", FileState::Absent()},
           {"t/KVR.~ST", FileState::Symlink("../made-by-the-run")}}),
      TemporaryPlanted("temporary_is_hard_link_to_other_file",
                       [](const HostileDir& d) {
                         WriteBytes(d / "victim", "victim bytes\n");
                         MakeHardLink(d / "victim", d.Target() + "/KVR.~ST");
                       },
                       "Too many links",
                       {{"victim", FileState::Regular("victim bytes\n")},
                        {"t/KVR.~ST", FileState::Regular("victim bytes\n")}}),

      // Only a regular file is read as the history.
      HistoryNotRegular(
          "history_is_directory",
          [](const HostileDir& d) { MakeDirectory(d.Target() + "/KVR.HST"); }, "Is a directory",
          FileState::Directory()),
      HistoryNotRegular(
          "history_is_fifo", [](const HostileDir& d) { MakeFifo(d.Target() + "/KVR.HST"); },
          "Operation not supported", FileState::Fifo()),
      HistoryNotRegular(
          "history_links_to_device",
          [](const HostileDir& d) { MakeSymlink("/dev/null", d.Target() + "/KVR.HST"); },
          "Operation not supported", FileState::Symlink("/dev/null")),
      HistoryNotRegular(
          "history_links_to_fifo",
          [](const HostileDir& d) {
            MakeFifo(d / "fifo");
            MakeSymlink("../fifo", d.Target() + "/KVR.HST");
          },
          "Operation not supported", FileState::Symlink("../fifo")),

      // Names that are not UTF-8 are shown as they are and never saved.
      NameNotUtf8("name_not_utf8_with_utf8_history", kHistory),
      NameNotUtf8("name_not_utf8_with_history_without_mark", "zf=@{T}/listed.kvq\r\n"),
      {"name_not_utf8_with_utf16_history",
       [=](const HostileDir& d) {
         d.MakeTarget("\xFF\xFE" + Utf16LE(d.Fill("zf=@{T}/listed.kvq\r\n")), {"bad\xFF.kvq"});
       },
       {"Adding:   bad\xFF.kvq\r\n",
        "EEncodingError: Cannot save file \"{T}/KVR.HST\": line 2 cannot be written back "
        "unchanged in the file's encoding\r\n",
        [](const HostileDir& d) {
          return Untouched("\xFF\xFE" + Utf16LE(d.Fill("zf=@{T}/listed.kvq\r\n")));
        }}},

      // A NUL would cut the rest of the file off in a save.
      {"nul_in_history_when_appending",
       [](const HostileDir& d) { d.MakeTarget(kHistoryWithNul, {"new.kvq"}); },
       {"Adding:   new.kvq\r\n",
        "EEncodingError: Cannot save file \"{T}/KVR.HST\": line 2 holds a NUL character, and "
        "saving would drop everything from it on\r\n",
        [](const HostileDir&) { return Untouched(kHistoryWithNul); }}},
      {"nul_in_history_with_nothing_to_add",
       [](const HostileDir& d) { d.MakeTarget(kHistory + "\0tail\r\n"s, {"listed.kvq"}); },
       {"Skipping: listed.kvq\r\n1 files found; 0 files added to KVR.HST.\r\n", "",
        [](const HostileDir&) { return Untouched(kHistory + "\0tail\r\n"s); }}},

      // UTF-16 keeps lone surrogates as they were and drops half a code
      // unit at the end.
      {"utf16_lone_surrogates_are_kept",
       [](const HostileDir& d) {
         d.MakeTarget("\xFF\xFE" + Utf16LE("a") + "\x00\xD8"s + Utf16LE("\r\n") + "\x00\xDC"s +
                          Utf16LE("b\r\n"),
                      {"new.kvq"});
       },
       {kAddedNew, "",
        [](const HostileDir& d) {
          const std::string old = "\xFF\xFE" + Utf16LE("a") + "\x00\xD8"s + Utf16LE("\r\n") +
                                  "\x00\xDC"s + Utf16LE("b\r\n");
          return Replaced(old, old + Utf16LE(d.Fill("zf=@{T}/new.kvq\r\n")));
        }}},
      {"utf16le_odd_last_byte_is_ignored",
       [](const HostileDir& d) {
         d.MakeTarget("\xFF\xFE" + Utf16LE(d.Fill("zf=@{T}/listed.kvq\r\n")) + "A", {"new.kvq"});
       },
       {kAddedNew, "",
        [](const HostileDir& d) {
          return Replaced(
              "\xFF\xFE" + Utf16LE(d.Fill("zf=@{T}/listed.kvq\r\n")) + "A",
              "\xFF\xFE" + Utf16LE(d.Fill("zf=@{T}/listed.kvq\r\nzf=@{T}/new.kvq\r\n")));
        }}},
      {"utf16be_odd_last_byte_is_ignored",
       [](const HostileDir& d) {
         d.MakeTarget("\xFE\xFF" + Utf16BE(d.Fill("zf=@{T}/listed.kvq\r\n")) + "A", {"new.kvq"});
       },
       {kAddedNew, "",
        [](const HostileDir& d) {
          return Replaced(
              "\xFE\xFF" + Utf16BE(d.Fill("zf=@{T}/listed.kvq\r\n")) + "A",
              "\xFE\xFF" + Utf16BE(d.Fill("zf=@{T}/listed.kvq\r\nzf=@{T}/new.kvq\r\n")));
        }}},

      // Text that cannot be decoded stops the run before the scan.
      HistoryUndecodable("utf8_overlong_after_mark",
                         "\xEF\xBB\xBFzf=@{T}/listed.kvq\r\n\xC0\xAF\r\n"),
      HistoryUndecodable("utf8_encoded_surrogate_after_mark", "\xEF\xBB\xBFok\r\n\xED\xA0\x80\r\n"),
      HistoryUndecodable("utf8_truncated_sequence_at_end", "\xEF\xBB\xBFok\r\n\xE2\x82"),
      HistoryUndecodable("utf8_stray_continuation_byte", "\xEF\xBB\xBFok\x80\r\n"),
      HistoryUndecodable("utf16_single_byte_after_mark", "\xFF\xFE\x41"),
  };
}

class HostileInput : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, GivesItsErrorAndLeavesTheFilesAsDue) {
  const HostileCase& c = GetParam();
  const HostileDir dir;
  c.setup(dir);
  const ChildResult run = RunBinary(dir.Streams(), {dir.Target()});
  ExpectOutcome(dir, run, c.due);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                           return TestName(info.param.name);
                         });

}  // namespace
}  // namespace addkvqs::fault
