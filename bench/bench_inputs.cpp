/*
 * Builds benchmark input from nothing but a count or an index, so that equal arguments give equal
 * text. File names go into mixed history lines, the lines into one text, and the text through a
 * temporary file into a loaded History. The files named are never created here.
 */
#include "bench/bench_inputs.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "common/text.h"
#include "common/utf.h"
#include "history/text/lines.h"

namespace addkvqs::bench {

std::u16string FileName(std::size_t index) {
  std::u16string name(u"f");
  name += DecimalText(static_cast<std::int64_t>(index));
  if (index % 10 == 3) name += u"é";
  name += u"_Measurement.kvq";
  return name;
}

std::vector<std::u16string> HistoryLines(std::size_t count) {
  std::vector<std::u16string> lines;
  lines.reserve(count);
  const std::u16string directory(kTargetDirectory);
  // Counts the entries apart from `i`, which also passes over the other kinds of line: at i = 10
  // it is 5, so the sixth entry names file 10.
  std::size_t listed = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto number = static_cast<std::int64_t>(i);
    switch (i % 10) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
        // Every other file, so that half of `count` files are listed.
        lines.push_back(u"zf=@" + directory + u"/" + FileName(2 * listed++));
        break;
      case 5:
      case 6:
      case 7:
        lines.push_back(u"zf=@/srv/archive/project" + DecimalText(number % 97) + u"/old" +
                        DecimalText(number) + u".kvq");
        break;
      default:
        lines.push_back(u"wnd=" + DecimalText(number) + u",0,1280,1024");
        break;
    }
  }
  return lines;
}

std::u16string HistoryText(std::size_t count) {
  return JoinLines(HistoryLines(count));
}

// Answers null, with `path` untouched, where no temporary file can be made.
std::unique_ptr<History> LoadedHistory(FileSystem& files, TextServices& text, SystemErrors& errors,
                                       std::size_t count, std::u16string& path) {
  char name[] = "/tmp/addkvqs-bench-history-XXXXXX";
  const int descriptor = mkstemp(name);
  if (descriptor < 0) return nullptr;
  close(descriptor);
  {
    // The block closes the stream, so that its buffered bytes reach the file before the load.
    std::ofstream out(name, std::ios::binary);
    out << "\xEF\xBB\xBF" << EncodeUtf8(HistoryText(count), LoneSurrogate::kReplace);
  }
  // sizeof counts the closing NUL, which the path must not hold.
  path.assign(name, name + sizeof name - 1);
  auto history = std::make_unique<History>(files, text, errors);
  history->LoadFromFile(path);
  std::remove(name);
  return history;
}

}  // namespace addkvqs::bench
