#include "history/line_keys.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <thread>

#include "common/text.h"
#include "history/history_entry.h"
#include "history/path_index.h"

namespace addkvqs {
namespace {

// Fewer lines than this are worked out sooner than a thread starts.
constexpr std::size_t kLinesPerThread = 1 << 16;
constexpr unsigned kMostThreads = 8;

struct KeyRange {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool done = false;  // false where the range raised, or never ran
  std::u16string expanded;
  std::vector<std::size_t> expanded_ends;
};

class RangeWorker {
 public:
  RangeWorker(const History& history, Platform& platform, bool lowers_ascii_letters_only,
              LineKeys& keys)
      : history_(history),
        platform_(platform),
        lowers_ascii_letters_only_(lowers_ascii_letters_only),
        keys_(keys) {}

  void WorkOut(KeyRange& range) const {
    range.expanded.clear();
    range.expanded_ends.clear();
    std::u16string line_scratch;
    std::u16string full;
    for (std::size_t i = range.begin; i < range.end; ++i) {
      keys_.kinds[i] = KindOf(i, range, line_scratch, full);
    }
    range.done = true;
  }

 private:
  LineKeyKind KindOf(std::size_t i, KeyRange& range, std::u16string& line_scratch,
                     std::u16string& full) const {
    const std::u16string_view line = history_.Line(i, line_scratch);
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
    if (!Succeeds([&] { platform_.ExpandFullPathInto(path, full); }) || full.empty()) {
      return LineKeyKind::kNoEntry;
    }
    const bool unchanged = SameUnits(full, path);
    platform_.LowerCase(full);
    keys_.hashes[i] = PathIndex::Hash(full);
    if (unchanged) return LineKeyKind::kOwnPath;
    range.expanded += full;
    range.expanded_ends.push_back(range.expanded.size());
    return LineKeyKind::kExpanded;
  }

  const History& history_;
  Platform& platform_;
  const bool lowers_ascii_letters_only_;
  LineKeys& keys_;
};

// The ranges' expanded paths, in order, into `keys`.
void JoinExpanded(const std::vector<KeyRange>& ranges, LineKeys& keys) {
  for (const KeyRange& range : ranges) {
    const std::size_t offset = keys.expanded.size();
    keys.expanded += range.expanded;
    for (const std::size_t end : range.expanded_ends) keys.expanded_ends.push_back(offset + end);
  }
}

}  // namespace

unsigned LineKeyThreads(std::size_t lines) {
  const std::size_t wanted = std::max<std::size_t>(1, lines / kLinesPerThread);
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<std::size_t>({wanted, processors, kMostThreads}));
}

LineKeys WorkOutLineKeys(const History& history, Platform& platform, bool lowers_ascii_letters_only,
                         unsigned threads) {
  const std::size_t count = history.LineCount();
  LineKeys keys;
  keys.kinds.reset(new LineKeyKind[count]);
  keys.hashes.reset(new std::uint64_t[count]);
  if (!platform.CanExpandPathsAside()) threads = 1;
  threads =
      static_cast<unsigned>(std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(count, 1)));
  std::vector<KeyRange> ranges(threads);
  for (unsigned t = 0; t < threads; ++t) {
    ranges[t].begin = count * t / threads;
    ranges[t].end = count * (t + 1) / threads;
  }
  const RangeWorker worker(history, platform, lowers_ascii_letters_only, keys);
  // The first range is this thread's own; the others run beside it, each on
  // lines, keys and paths of its own. A range whose thread cannot start, or
  // that raises there, is worked out here afterwards, where it raises as it
  // would have.
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back([&worker, &range = ranges[t]] {
        try {
          worker.WorkOut(range);
        } catch (...) {
          // Left undone, to the first thread.
        }
      });
    } catch (const std::system_error&) {
      break;
    }
  }
  try {
    worker.WorkOut(ranges[0]);
  } catch (...) {
    for (std::thread& helper : helpers) helper.join();
    throw;
  }
  for (std::thread& helper : helpers) helper.join();
  for (KeyRange& range : ranges) {
    if (!range.done) worker.WorkOut(range);
  }
  JoinExpanded(ranges, keys);
  return keys;
}

}  // namespace addkvqs
