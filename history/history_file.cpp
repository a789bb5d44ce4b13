#include "history/history_file.h"

#include "history/save/change_check.h"
#include "history/text/history_entry.h"

namespace addkvqs {

void History::LoadFromFile(std::u16string_view path) {
  loaded_.Load(path);
  // The appended lines are kept as the bytes a save writes for them where
  // the save writes the loaded bytes as they are, and those right after.
  appended_.Clear(loaded_.InCrlfForm() &&
                  HowLoadedLinesAreSaved(codec_, loaded_) == LoadedLinesSave::kKeptAsRead);
}

EncodedHistory History::EncodeWithoutLoss(std::u16string_view history_path) {
  return addkvqs::EncodeWithoutLoss(files_, codec_, loaded_, appended_, history_path);
}

void History::EnsureUnchangedSinceLoad(std::u16string_view path, ChangeLook look) const {
  addkvqs::EnsureUnchangedSinceLoad(files_, errors_, loaded_, path, look);
}

void History::WriteEncoded(std::u16string_view path, const EncodedHistory& encoded) const {
  WriteEncodedFile(files_, errors_, path, encoded, loaded_.Stamp());
}

std::u16string_view History::Line(std::size_t index, std::u16string& scratch) const {
  if (index < loaded_.Count()) return loaded_.Line(index, scratch);
  return appended_.Line(index - loaded_.Count(), scratch);
}

std::vector<std::u16string> History::Lines() const {
  std::vector<std::u16string> lines;
  lines.reserve(LineCount());
  std::u16string scratch;
  for (std::size_t i = 0; i < LineCount(); ++i) lines.emplace_back(Line(i, scratch));
  return lines;
}

void History::AppendEntry(std::u16string_view path) {
  appended_.Append(kEntryPrefix, path);
}

}  // namespace addkvqs
