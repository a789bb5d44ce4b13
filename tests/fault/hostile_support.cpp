/*
 * Builds the target directory for a hostile run and compares the finished run with what was due.
 * Both sides go through Fill: MakeTarget fills the history it writes, and ExpectOutcome fills the
 * expected streams and file contents, so a case can be written down before its scratch root
 * exists. Untouched and Replaced supply the two usual sets of file expectations.
 */
#include "tests/fault/hostile_support.h"

#include <gtest/gtest.h>

namespace addkvqs::fault {

HostileDir::HostileDir() {
  MakeDirectory(root_ / "capture");
}

std::string HostileDir::Fill(std::string_view text) const {
  std::string filled;
  const std::string target = Target();
  // The inserted path is not scanned again, so a placeholder inside it would stay as it is. Near
  // the end substr gives a shorter piece, which cannot match and is copied byte by byte.
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at, 3) == "{T}") {
      filled += target;
      at += 3;
    } else {
      filled += text[at++];
    }
  }
  return filled;
}

void HostileDir::MakeTarget(std::string_view history,
                            const std::vector<std::string>& kvq_files) const {
  // A directory already in place is kept, since a test may have mounted a file system on it.
  if (Inspect(Target()).kind != FileState::Kind::kDirectory) MakeDirectory(Target());
  WriteBytes(Target() + "/KVR.HST", Fill(history));
  for (const std::string& name : kvq_files) WriteBytes(Target() + "/" + name, "kvq");
}

void ExpectOutcome(const HostileDir& dir, const ChildResult& run, const Outcome& due) {
  EXPECT_EQ(run.signal, 0) << "the run was ended by a signal; SIGALRM means it blocked";
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(Escaped(run.out), Escaped(dir.Fill(due.out))) << "standard output";
  EXPECT_EQ(Escaped(run.err), Escaped(dir.Fill(due.err))) << "standard error";
  // An outcome without a file function is judged by its streams and exit alone.
  if (!due.files) return;
  for (const auto& [path, state] : due.files(dir)) {
    FileState filled = state;
    filled.content = dir.Fill(state.content);
    EXPECT_EQ(Inspect(dir / path), filled) << path;
  }
}

Files Untouched(std::string history) {
  return {{"t/KVR.HST", FileState::Regular(std::move(history))},
          {"t/KVR.~ST", FileState::Absent()},
          {"t/KVR.HST.BAK", FileState::Absent()}};
}

Files Replaced(std::string old_history, std::string new_history) {
  return {{"t/KVR.HST", FileState::Regular(std::move(new_history))},
          {"t/KVR.~ST", FileState::Absent()},
          {"t/KVR.HST.BAK", FileState::Regular(std::move(old_history))}};
}

std::string Utf16LE(std::string_view ascii) {
  std::string units;
  for (const char c : ascii) {
    units += c;
    units += '\0';
  }
  return units;
}

std::string Utf16BE(std::string_view ascii) {
  std::string units;
  for (const char c : ascii) {
    units += '\0';
    units += c;
  }
  return units;
}

std::string TestName(std::string_view name) {
  std::string out;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    out += plain ? c : '_';
  }
  return out;
}

}  // namespace addkvqs::fault
