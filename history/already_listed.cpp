#include "history/already_listed.h"

#include <stdexcept>

#include "history/history_entry.h"
#include "history/path_rules.h"

namespace addkvqs {

void AlreadyListedFilter::IndexHistoryOnFirstUse() {
  if (indexed_) return;
  indexed_ = true;
  line_count_ = history_.LineCount();
  // Keys count lines and expanded paths, one of each at most a line.
  if (line_count_ >= PathIndex::kNoKey / 2) throw std::length_error("too many history lines");
  index_.Reserve(line_count_);
  for (std::size_t i = 0; i < line_count_; ++i) {
    const std::u16string_view line = history_.Line(i, line_);
    if (!IsHistoryEntry(line)) continue;
    const std::u16string_view path = EntryPath(line);
    FullPathResult expanded = run_.platform.ExpandFullPath(path);
    // A path that cannot be expanded names no file.
    if (!expanded.ok || expanded.path.empty()) continue;
    const bool unchanged = expanded.path == path;
    run_.platform.LowerCase(expanded.path);
    const std::uint64_t hash = PathIndex::Hash(expanded.path);
    if (unchanged) {
      index_.Add(hash, static_cast<std::uint32_t>(i));
    } else {
      expanded_ += expanded.path;
      expanded_ends_.push_back(expanded_.size());
      index_.Add(hash, static_cast<std::uint32_t>(line_count_ + expanded_ends_.size() - 1));
    }
  }
}

bool AlreadyListedFilter::KeyIs(std::uint32_t key, std::u16string_view candidate) {
  if (key >= line_count_) {
    const std::size_t n = key - line_count_;
    const std::size_t begin = n == 0 ? 0 : expanded_ends_[n - 1];
    return std::u16string_view(expanded_).substr(begin, expanded_ends_[n] - begin) == candidate;
  }
  const std::u16string_view path = EntryPath(history_.Line(key, line_));
  // Lower-casing keeps the length.
  if (path.size() != candidate.size()) return false;
  lowered_.assign(path);
  run_.platform.LowerCase(lowered_);
  return lowered_ == candidate;
}

bool AlreadyListedFilter::operator()(std::u16string_view directory, const DirectoryEntry& entry) {
  JoinPathInto(run_.platform.Style(), directory, entry.name, JoinCheck::kValidating, candidate_);
  IndexHistoryOnFirstUse();
  run_.platform.LowerCase(candidate_);
  if (candidate_.empty()) return false;
  const auto is_candidate = [&](std::uint32_t key) { return KeyIs(key, candidate_); };
  if (!index_.Contains(PathIndex::Hash(candidate_), is_candidate)) return false;
  ++run_.counters.SkippedCount;
  run_.reporter.FileSkipped(entry.name);
  return true;
}

}  // namespace addkvqs
