/*
 * Lays out the target directory for a walk and describes its starting state to the code that
 * judges the runs. The constructor makes just the capture directory, so Build must run before the
 * target can be used, and again before each run that needs the starting state.
 */
#include "tests/fault/walk_fixture.h"

#include "tests/fault/files.h"

namespace addkvqs::fault {
namespace {

// The unlisted names are long, so that the console lines outgrow the
// 128-byte buffer before the save and a failed console write is seen.
constexpr const char* kListed[] = {"alpha.kvq", "beta.KVQ"};
constexpr const char* kUnlisted[] = {
    "gamma-a-name-long-enough-that-the-console-lines-fill-the-buffer-early.kvq",
    "delta-another-name-long-enough-to-make-the-console-write-mid-run.kvq"};

}  // namespace

WalkFixture::WalkFixture(const std::string& root, char separator)
    : separator_(separator),
      target_(root + separator + "target"),
      capture_(root + separator + "capture") {
  MakeDirectory(capture_);
}

std::string WalkFixture::OldHistory() const {
  // Entries are mixed with other lines, an empty one and an indented one, so that a run which
  // drops or alters a foreign line is noticed.
  return "\xEF\xBB\xBF[host settings]\r\nzf=@" + InTarget(kListed[0]) + "\r\nrecent=2\r\n\r\nzf=@" +
         InTarget(kListed[1]) + "\r\n  indented line\r\n";
}

std::vector<std::string> WalkFixture::Names() const {
  // Must be kept in step with what Build creates.
  std::vector<std::string> names{"KVR.HST", "KVR.HST.BAK", "KVR.~ST", "notes.txt", "sub.kvq"};
  for (const char* name : kListed) names.push_back(name);
  for (const char* name : kUnlisted) names.push_back(name);
  return names;
}

void WalkFixture::Build() const {
  // Clears whatever the last run left, such as a replaced history or a new backup.
  RemoveTree(target_);
  MakeDirectory(target_);
  WriteBytes(InTarget("KVR.HST"), OldHistory());
  WriteBytes(InTarget("KVR.HST.BAK"), OlderBackup());
  WriteBytes(InTarget("KVR.~ST"), LeftoverTemporary());
  WriteBytes(InTarget("notes.txt"), "not a kvq file");
  // The name matches like a kvq file's, but it is a directory and is not part of KvqFileCount.
  MakeDirectory(InTarget("sub.kvq"));
  for (const char* name : kListed) WriteBytes(InTarget(name), "kvq");
  for (const char* name : kUnlisted) WriteBytes(InTarget(name), "kvq");
}

}  // namespace addkvqs::fault
