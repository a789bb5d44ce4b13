// Every message the tool can print on its error line is made here, so each
// text exists once.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "common/errors.h"

namespace addkvqs {

// EOSError for a failed system call: the two-line message with the code and
// the system's text for it, or the fixed text when the code is 0.
EOSError MakeOSError(ErrorCode code, std::u16string_view untrimmed_system_text);
// The same error of a replacement that failed after moving the history file
// aside, when it could not be moved back: the message says where it is.
EOSError HistoryLeftAsBackup(ErrorCode code, std::u16string_view untrimmed_system_text,
                             std::u16string_view backup_path);

// EInOutError for a console line that could not be written: "File access
// denied" where access was denied, else "I/O error %d" with the code.
EInOutError MakeInOutError(ErrorCode code, bool access_denied);
// The code of a line on a stream that is not open for output.
inline constexpr ErrorCode kStreamNotOpenCode = 105;

// Path and scan checks.
EArgumentException InvalidCharactersInPath();
EArgumentException InvalidCharactersInSearchPattern();
EPathTooLongException PathTooLong();
ENotSupportedException PathFormatNotSupported();
ENotSupportedException NotSupportedFromSystem(std::u16string_view untrimmed_system_text);
EDirectoryNotFoundException PathNotFound();

// History file load and save. `full_path` is the file name expanded to a
// full path; the system text is trimmed here.
EFOpenError CannotOpenFile(std::u16string_view full_path, std::u16string_view system_text);
EFCreateError CannotCreateFile(std::u16string_view full_path, std::u16string_view system_text);
EReadError CannotReadFile(std::u16string_view full_path, std::u16string_view system_text);
EReadError FileReadShort(std::u16string_view full_path);
EReadError FileTooLarge(std::u16string_view full_path);
EWriteError StreamWriteError();
EEncodingError NoMappingForUnicodeCharacter();
EEncodingError InvalidCodePage();
// A save that would not write back what was loaded or appended.
EEncodingError LineCannotBeSaved(std::u16string_view full_path, std::int64_t line_number);
EEncodingError NulCharacterInFile(std::u16string_view full_path, std::int64_t line_number);
// The history file was changed by someone else after it was loaded.
EFileChangedError HistoryFileChanged(std::u16string_view full_path);
// The file written to take the history's place was moved or replaced by
// someone else before it took that place.
EFileChangedError ReplacementFileChanged(std::u16string_view full_path);

// Host executable lookup.
// `inner` is the caught error of the family, or null.
Exception CouldNotFind(std::u16string_view executable_name, std::exception_ptr inner);

}  // namespace addkvqs
