// The save of a history: the bytes it writes, made only where every line
// would load back as it is held and nothing loaded is dropped, and their
// write to a file.
#pragma once

#include <memory>
#include <string_view>

#include "history/text/appended_lines.h"
#include "history/text/loaded_lines.h"
#include "history/text/text_encoding.h"
#include "platform/file_system.h"
#include "platform/system_errors.h"

namespace addkvqs {

// The bytes a save writes: the mark, then the text. A copy holds the text
// for as long as it lives, whatever becomes of the history.
struct EncodedHistory {
  std::string_view mark;
  std::string_view text;
  std::shared_ptr<const void> holder;  // what `text` lies in
};

// How a save writes the lines it loaded.
enum class LoadedLinesSave {
  // Converted again with the appended lines, all in one conversion.
  kConverted,
  // Their bytes as read, where each line decodes on its own as within the
  // whole text and writes back as its bytes (UTF-8, UTF-16, a single-byte
  // code page where every byte round-trips): only the appended lines are
  // converted and checked.
  kKeptAsRead,
  // Their bytes as read, where only a conversion of the whole text tells its
  // lines (a double-byte code page): the appended lines are converted, and
  // the whole saved text is decoded again and must give every line.
  kKeptAndReadBack,
};
LoadedLinesSave HowLoadedLinesAreSaved(TextCodec& codec, const LoadedLines& loaded);

// The bytes a save of the loaded and appended lines writes, in the loaded
// encoding; raises EEncodingError naming `history_path` and the first line
// that would not load back as it is. The text may be put in the space after
// the loaded bytes.
EncodedHistory EncodeWithoutLoss(FileSystem& files, TextCodec& codec, LoadedLines& loaded,
                                 const AppendedLines& appended, std::u16string_view history_path);

// Writes the mark, then the text, each in one write where the file takes it
// whole; raises EWriteError.
void WriteEncodedInto(File& file, const EncodedHistory& encoded);
// Writes the bytes to a new file at `path`, which the close must keep and
// which takes over the owner and permission bits of the file `original` was
// taken of; raises EFCreateError or EWriteError.
void WriteEncodedFile(FileSystem& files, SystemErrors& errors, std::u16string_view path,
                      const EncodedHistory& encoded, const FileStamp& original);

}  // namespace addkvqs
