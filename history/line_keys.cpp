#include "history/line_keys.h"

#include <optional>

#include "common/text.h"
#include "history/history_entry.h"
#include "history/path_index.h"

namespace addkvqs {
namespace {

class KeyWorker {
 public:
  KeyWorker(const History& history, Platform& platform, bool lowers_ascii_letters_only,
            LineKeys& keys)
      : history_(history),
        platform_(platform),
        lowers_ascii_letters_only_(lowers_ascii_letters_only),
        keys_(keys) {}

  LineKeyKind KindOf(std::size_t i) {
    const std::u16string_view line = history_.Line(i, line_scratch_);
    if (!IsHistoryEntry(line)) return LineKeyKind::kNoEntry;
    const std::u16string_view path = EntryPath(line);
    if (lowers_ascii_letters_only_) {
      // Most entries: a path of ASCII in full form.
      const std::optional<std::uint64_t> hash = PathIndex::HashOfAsciiLowered(path);
      if (hash && platform_.IsFullPath(path)) {
        keys_.hashes[i] = *hash;
        return LineKeyKind::kOwnPath;
      }
    }
    // A path that cannot be expanded names no file.
    if (!Succeeds([&] { platform_.ExpandFullPathInto(path, full_); }) || full_.empty()) {
      return LineKeyKind::kNoEntry;
    }
    const bool unchanged = SameUnits(full_, path);
    platform_.LowerCase(full_);
    keys_.hashes[i] = PathIndex::Hash(full_);
    if (unchanged) return LineKeyKind::kOwnPath;
    keys_.expanded += full_;
    keys_.expanded_ends.push_back(keys_.expanded.size());
    return LineKeyKind::kExpanded;
  }

 private:
  const History& history_;
  Platform& platform_;
  const bool lowers_ascii_letters_only_;
  LineKeys& keys_;
  // Room reused from one line to the next.
  std::u16string line_scratch_;
  std::u16string full_;
};

}  // namespace

LineKeys WorkOutLineKeys(const History& history, Platform& platform,
                         bool lowers_ascii_letters_only) {
  const std::size_t count = history.LineCount();
  LineKeys keys;
  keys.kinds.reset(new LineKeyKind[count]);
  keys.hashes.reset(new std::uint64_t[count]);
  KeyWorker worker(history, platform, lowers_ascii_letters_only, keys);
  for (std::size_t i = 0; i < count; ++i) keys.kinds[i] = worker.KindOf(i);
  return keys;
}

}  // namespace addkvqs
