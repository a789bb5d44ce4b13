#include "tests/fault/walk_fixture.h"

namespace addkvqs::fault {
namespace {

// The unlisted names are long, so that the console lines outgrow the
// 128-byte buffer before the save and a failed console write is seen.
constexpr const char* kListed[] = {"alpha.kvq", "beta.KVQ"};
constexpr const char* kUnlisted[] = {
    "gamma-a-name-long-enough-that-the-console-lines-fill-the-buffer-early.kvq",
    "delta-another-name-long-enough-to-make-the-console-write-mid-run.kvq"};

}  // namespace

WalkFixture::WalkFixture(const std::string& root)
    : target_(root + "/target"), capture_(root + "/capture") {
  MakeDirectory(capture_);
}

std::string WalkFixture::OldHistory() const {
  return "\xEF\xBB\xBF[host settings]\r\nzf=@" + target_ + "/" + kListed[0] +
         "\r\nrecent=2\r\n\r\nzf=@" + target_ + "/" + kListed[1] + "\r\n  indented line\r\n";
}

std::vector<std::string> WalkFixture::Names() const {
  std::vector<std::string> names{"KVR.HST", "KVR.HST.BAK", "KVR.~ST", "notes.txt", "sub.kvq"};
  for (const char* name : kListed) names.push_back(name);
  for (const char* name : kUnlisted) names.push_back(name);
  return names;
}

void WalkFixture::Build() const {
  RemoveTree(target_);
  MakeDirectory(target_);
  WriteBytes(target_ + "/KVR.HST", OldHistory());
  WriteBytes(target_ + "/KVR.HST.BAK", OlderBackup());
  WriteBytes(target_ + "/KVR.~ST", LeftoverTemporary());
  WriteBytes(target_ + "/notes.txt", "not a kvq file");
  MakeDirectory(target_ + "/sub.kvq");
  for (const char* name : kListed) WriteBytes(target_ + "/" + name, "kvq");
  for (const char* name : kUnlisted) WriteBytes(target_ + "/" + name, "kvq");
}

}  // namespace addkvqs::fault
