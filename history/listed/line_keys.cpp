#include "history/listed/line_keys.h"

#include "common/text.h"
#include "history/listed/path_index.h"
#include "history/text/history_entry.h"
#include "platform/succeeds.h"

namespace addkvqs {
namespace {

class KeyWorker {
 public:
  KeyWorker(const LoadedLines& loaded, FileSystem& files, TextServices& text, LineKeys& keys)
      : loaded_(loaded), files_(files), text_(text), keys_(keys) {}

  LineKeyKind KindOf(std::size_t i) {
    const std::u16string_view line = loaded_.Line(i, line_scratch_);
    if (!IsHistoryEntry(line)) return LineKeyKind::kNoEntry;
    const std::u16string_view path = EntryPath(line);
    // A path that cannot be expanded names no file.
    if (!Succeeds([&] { files_.ExpandFullPathInto(path, full_path_); }) ||
        full_path_.path.empty()) {
      return LineKeyKind::kNoEntry;
    }
    std::u16string& full = full_path_.path;
    const bool unchanged = SameUnits(full, path);
    text_.LowerCase(full);
    keys_.hashes[i] = PathIndex::Hash(full);
    if (unchanged) return LineKeyKind::kOwnPath;
    keys_.expanded.Add(full);
    return LineKeyKind::kExpanded;
  }

 private:
  const LoadedLines& loaded_;
  FileSystem& files_;
  TextServices& text_;
  LineKeys& keys_;
  // Strings reused from one line to the next.
  std::u16string line_scratch_;
  FullPath full_path_;
};

}  // namespace

LineKeys WorkOutLineKeys(const LoadedLines& loaded, FileSystem& files, TextServices& text) {
  const std::size_t count = loaded.Count();
  LineKeys keys;
  keys.kinds.reset(new LineKeyKind[count]);
  keys.hashes.reset(new std::uint64_t[count]);
  KeyWorker worker(loaded, files, text, keys);
  for (std::size_t i = 0; i < count; ++i) keys.kinds[i] = worker.KindOf(i);
  return keys;
}

}  // namespace addkvqs
