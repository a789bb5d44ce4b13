/*
 * Judges what a run left on disk and printed against a reference run, and collects a text for
 * every rule broken; an empty list means that none was. Snapshot reads the directory, and the
 * checks compare that state with the Reference, whose appended lines SplitAppended must have
 * filled beforehand. An ended run is judged by its output and its files, a crashed one by its exit
 * status and files alone. The recovery check takes two snapshots, one from before and one from
 * after the later run.
 */
#include "tests/fault/walk_invariant.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>

#include "tests/fault/fault_calls.h"

namespace addkvqs::fault {
namespace {

using Violations = std::vector<std::string>;

std::string Show(const FileState& state) {
  std::ostringstream out;
  PrintTo(state, &out);
  return out.str();
}

// Nothing for an absent file, a link or a directory, so that these stay distinct from a regular
// file that is empty.
std::optional<std::string> RegularContent(const FileState& state) {
  if (state.kind != FileState::Kind::kRegular) return std::nullopt;
  return state.content;
}

// The lines of history bytes, without the UTF-8 mark.
std::vector<std::string> LinesOf(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find("\r\n");
    // Without a further CR LF, end is npos and substr takes all that remains, so "a\r\nb" gives
    // "a" and "b". A closing CR LF adds no empty line: "a\r\n" gives only "a".
    lines.emplace_back(bytes.substr(0, end));
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 2);
  }
  return lines;
}

// The number of appended lines that `content` holds after the old bytes, if
// it is the old bytes followed by the first of them.
std::optional<std::size_t> AppendedPrefixLength(const Reference& reference,
                                                std::string_view content) {
  std::string expected = reference.old_history;
  for (std::size_t taken = 0;; ++taken) {
    if (content == expected) return taken;
    // Tested after the comparison, so that the content with all the lines is still recognised and
    // the index below stays in range.
    if (taken == reference.appended.size()) return std::nullopt;
    expected += reference.appended[taken];
  }
}

struct Summary {
  int found = 0;
  int added = 0;
};

// The summary line, when it is the last line of `out`.
std::optional<Summary> SummaryAtEnd(const std::string& out) {
  if (!out.ends_with("\r\n")) return std::nullopt;
  // The final CR LF starts at size - 2, so a search from size - 3 finds the one before it. For
  // "x\r\n4 files..." that is position 1, and the line starts at 3. Output of a bare CR LF leaves
  // an empty line, which the scan below refuses.
  const std::size_t previous = out.rfind("\r\n", out.size() - 3);
  const std::string line = out.substr(previous == std::string::npos ? 0 : previous + 2);
  Summary summary;
  if (std::sscanf(line.c_str(), "%d files found; %d", &summary.found, &summary.added) != 2) {
    return std::nullopt;
  }
  // sscanf checks nothing after the second number and takes leading blanks and zeros, so the line
  // is rebuilt from the numbers and compared whole: "04 files found" reads as 4 but does not
  // match. A minus sign does survive this, so callers must check the range.
  const std::string exact = std::to_string(summary.found) + " files found; " +
                            std::to_string(summary.added) + " files added to KVR.HST.\r\n";
  if (line != exact) return std::nullopt;
  return summary;
}

// Whether `text` holds no CR and no LF.
bool IsSingleLine(std::string_view text) {
  return text.find_first_of("\r\n") == std::string_view::npos;
}

// One line "Class: message" ended by CR LF; the message of EOSError spans
// two lines by its format, "System Error.  Code: N." and the system text.
bool IsOneErrorLine(std::string_view err) {
  if (!err.ends_with("\r\n")) return false;
  err.remove_suffix(2);
  const std::size_t colon = err.find(": ");
  // The class name needs an E and at least one more letter, so "E: text" is refused.
  if (colon == std::string_view::npos || colon < 2 || err[0] != 'E') return false;
  // The cast matters: isalpha is undefined for a negative char, which a byte above 127 may be.
  for (const char c : err.substr(0, colon)) {
    if (!std::isalpha(static_cast<unsigned char>(c))) return false;
  }
  constexpr std::string_view kOsError = "EOSError: System Error.  Code: ";
  if (!err.starts_with(kOsError)) return IsSingleLine(err);
  std::string_view rest = err.substr(kOsError.size());
  const std::size_t digits = rest.find_first_not_of("0123456789");
  // Position 0 means that no digit follows "Code: ", and npos that the text ends with the number.
  if (digits == 0 || digits == std::string_view::npos) return false;
  rest.remove_prefix(digits);
  // For "Code: 5.\r\nText" one digit is dropped and ".\r\nText" remains; the three bytes of the
  // full stop and CR LF are skipped, and "Text" must be free of further line ends.
  return rest.starts_with(".\r\n") && IsSingleLine(rest.substr(3));
}

// Works in one direction only: a name beyond the fixture's is reported, a fixture name that is
// gone is not.
void CheckNames(const Reference& reference, const DirState& state, Violations& found) {
  for (const std::string& name : state.names) {
    if (std::find(reference.fixture_names.begin(), reference.fixture_names.end(), name) ==
        reference.fixture_names.end()) {
      found.push_back("a stray file was left: " + Escaped(name));
    }
  }
}

// The invariant over the files: old or new bytes under the history path,
// the old bytes in the backup once the history path holds anything else,
// every old line somewhere.
void CheckFiles(const Reference& reference, const DirState& state, bool partial_listing,
                Violations& found) {
  const std::optional<std::string> history = RegularContent(state.history);
  const std::optional<std::size_t> appended =
      history ? AppendedPrefixLength(reference, *history) : std::nullopt;
  // With three appended lines, 0 or 3 of them pass; 1 or 2 pass only if the listing was allowed to
  // end early.
  const bool complete =
      appended && (*appended == 0 || *appended == reference.appended.size() || partial_listing);
  if (!complete) {
    found.push_back("KVR.HST holds neither the old nor the new bytes: " + Show(state.history));
  }
  // Also false when the history file is absent or not a regular file, in which case the backup
  // must hold the old bytes.
  const bool old_in_place = history && *history == reference.old_history;
  if (!old_in_place && state.backup != FileState::Regular(reference.old_history)) {
    found.push_back("KVR.HST changed but KVR.HST.BAK does not hold the old bytes: " +
                    Show(state.backup));
  }
  // Where the backup is a copy rather than a link, a run stopped half-way
  // through the copy leaves part of it; the old bytes are still in place.
  const std::optional<std::string> backup = RegularContent(state.backup);
  // The empty file and the full copy count as prefixes too, so a finished backup beside a history
  // not yet replaced is accepted.
  const bool partial_copy = backup && reference.old_history.starts_with(*backup);
  if (old_in_place && !partial_copy && state.backup != FileState::Regular(reference.older_backup) &&
      state.backup != FileState::Absent()) {
    found.push_back("KVR.HST.BAK holds bytes of no run: " + Show(state.backup));
  }
  // An absent file counts as one without lines. LinesOf copies each line, so nothing refers to the
  // temporary strings after the statement.
  const std::vector<std::string> in_history = LinesOf(history.value_or(""));
  const std::vector<std::string> in_backup = LinesOf(RegularContent(state.backup).value_or(""));
  for (const std::string& line : LinesOf(reference.old_history)) {
    // Only presence counts, not order or number: a line that stood twice is satisfied by one copy
    // in either file.
    if (std::find(in_history.begin(), in_history.end(), line) == in_history.end() &&
        std::find(in_backup.begin(), in_backup.end(), line) == in_backup.end()) {
      found.push_back("an old line is neither in KVR.HST nor in KVR.HST.BAK: " + Escaped(line));
    }
  }
  CheckNames(reference, state, found);
}

void CheckCompletedRun(const Reference& reference, const ChildResult& run, const DirState& state,
                       Leeway leeway, Violations& found) {
  const std::optional<Summary> summary = SummaryAtEnd(run.out);
  // How many files an early end leaves out is not known beforehand, so the run's own summary sets
  // what the history must hold.
  if (leeway.partial_listing) {
    if (!summary) {
      found.push_back("a completed run printed no summary: \"" + Escaped(run.out) + "\"");
      return;
    }
    // Must come before the loop below, which uses the reported number to index the appended lines.
    if (summary->found > reference.kvq_files || summary->added < 0 ||
        static_cast<std::size_t>(summary->added) > reference.appended.size()) {
      found.push_back("the summary counts files that are not there: \"" + Escaped(run.out) + "\"");
      return;
    }
    std::string expected = reference.old_history;
    for (int i = 0; i < summary->added; ++i) expected += reference.appended[i];
    if (state.history != FileState::Regular(expected)) {
      found.push_back("KVR.HST does not hold what the summary reports: " + Show(state.history));
    }
    return;
  }
  // A lost tail still leaves a beginning of the due output, so even empty output passes with that
  // leeway; changed or extra bytes do not.
  const bool out_ok =
      leeway.lost_console_tail ? reference.out.starts_with(run.out) : run.out == reference.out;
  if (!out_ok) found.push_back("standard output differs: \"" + Escaped(run.out) + "\"");
  if (state.history != FileState::Regular(reference.new_history)) {
    found.push_back("a completed run left KVR.HST without the new bytes: " + Show(state.history));
  }
  if (state.temporary != FileState::Absent()) {
    found.push_back("a completed run left KVR.~ST: " + Show(state.temporary));
  }
}

}  // namespace

DirState Snapshot(const std::string& target) {
  DirState state;
  state.history = Inspect(target + "/KVR.HST");
  state.backup = Inspect(target + "/KVR.HST.BAK");
  state.temporary = Inspect(target + "/KVR.~ST");
  // Names stay empty when the target is not a directory.
  if (Inspect(target).kind == FileState::Kind::kDirectory) state.names = ListNames(target);
  // With an error code the comparison answers false instead of throwing when a file is missing. It
  // compares file identity, so two separate files with equal bytes are not the same.
  std::error_code not_both;
  state.backup_is_history =
      std::filesystem::equivalent(target + "/KVR.HST", target + "/KVR.HST.BAK", not_both);
  return state;
}

// Each piece keeps its CR LF, so that the old bytes and the pieces joined in order give exactly
// the new bytes. Equal histories give an empty list and true. It also answers false when the last
// appended line has no CR LF, and the list may then be partly filled.
bool SplitAppended(Reference& reference) {
  if (!reference.new_history.starts_with(reference.old_history)) return false;
  reference.appended.clear();
  std::string_view rest =
      std::string_view(reference.new_history).substr(reference.old_history.size());
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    if (end == std::string_view::npos) return false;
    reference.appended.emplace_back(rest.substr(0, end + 2));
    rest.remove_prefix(end + 2);
  }
  return true;
}

Violations CheckEndedRun(const Reference& reference, const ChildResult& run, const DirState& state,
                         Leeway leeway) {
  Violations found;
  // Status 0 is due for a run that reports an error as well; whether the run failed is read from
  // standard error below.
  if (run.exit_status != 0) {
    found.push_back("exit status " + std::to_string(run.exit_status) + ", signal " +
                    std::to_string(run.signal) + ", where 0 was due");
  }
  if (run.err.empty()) {
    CheckCompletedRun(reference, run, state, leeway, found);
  } else {
    if (!IsOneErrorLine(run.err)) {
      found.push_back("standard error is not one error line: \"" + Escaped(run.err) + "\"");
    }
    // Searched in the whole output, not only at its end, so a summary followed by other text is
    // found too.
    if (run.out.find("files added to KVR.HST.") != std::string::npos) {
      found.push_back("a failed run printed a summary: \"" + Escaped(run.out) + "\"");
    }
  }
  // Holds for failed and completed runs alike, so it stands outside the branch.
  CheckFiles(reference, state, leeway.partial_listing, found);
  return found;
}

Violations CheckCrashedRun(const Reference& reference, const ChildResult& run,
                           const DirState& state) {
  Violations found;
  // Any other status means that the run ended in another way than at the planned stop.
  if (run.exit_status != kCrashStatus) {
    found.push_back("the run did not stop at the crash: exit status " +
                    std::to_string(run.exit_status) + ", signal " + std::to_string(run.signal));
  }
  // No leeway here: a history with only some of the appended lines is a violation after a crash.
  CheckFiles(reference, state, false, found);
  return found;
}

Violations CheckBackupAsFound(const Reference& reference, const DirState& state,
                              bool backup_removed, bool ended) {
  Violations found;
  // An absent backup is a violation here too, since the older one was there before the run.
  if (!backup_removed && state.backup != FileState::Regular(reference.older_backup)) {
    found.push_back("KVR.HST.BAK changed though the run never removed it: " + Show(state.backup));
  }
  if (ended && state.backup_is_history) {
    found.push_back("KVR.HST.BAK was left as another name of KVR.HST");
  }
  return found;
}

Violations CheckRecovery(const Reference& reference, const DirState& before, const ChildResult& run,
                         const DirState& after) {
  Violations found;
  const std::optional<std::string> history = RegularContent(before.history);
  // Lines that the earlier run already put in place must not be added again. With two appended
  // lines, an untouched history leaves 2 to add and a replaced one 0; a history that is absent or
  // unrecognised counts as having none of them.
  const std::optional<std::size_t> already =
      history ? AppendedPrefixLength(reference, *history) : std::nullopt;
  const int to_add = static_cast<int>(reference.appended.size() - already.value_or(0));
  const std::optional<Summary> summary = SummaryAtEnd(run.out);
  // The number found is that of all kvq files, whatever the history already lists; only the number
  // added depends on the state before.
  if (run.exit_status != 0 || !run.err.empty() || !summary ||
      summary->found != reference.kvq_files || summary->added != to_add) {
    found.push_back("the later normal run did not recover: status " +
                    std::to_string(run.exit_status) + ", out \"" + Escaped(run.out) + "\", err \"" +
                    Escaped(run.err) + "\"");
  }
  if (after.history != FileState::Regular(reference.new_history)) {
    found.push_back("after the later normal run KVR.HST is " + Show(after.history));
  }
  if (after.temporary != FileState::Absent()) {
    found.push_back("the later normal run left KVR.~ST: " + Show(after.temporary));
  }
  // With nothing to add, no particular backup is asked for. Otherwise it must equal the history as
  // this run found it, which need not be the reference's old bytes.
  if (to_add > 0 && after.backup != before.history) {
    found.push_back("the later normal run did not keep the previous KVR.HST as KVR.HST.BAK: " +
                    Show(after.backup));
  }
  return found;
}

}  // namespace addkvqs::fault
