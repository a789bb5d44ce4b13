// The string rules for paths: joining, the file-name and directory parts,
// the temporary and backup names, the character sets and mask matching.
// They work on the string alone; the platform's path style says which
// characters are separators.
#pragma once

#include <string>
#include <string_view>

#include "common/path_style.h"

namespace addkvqs {

// U+0000..U+001F, " < > |
bool IsInvalidPathCharacter(char16_t c);
// The invalid path characters and * / : ? backslash
bool IsInvalidFileNameCharacter(char16_t c);
bool HasInvalidPathCharacter(std::u16string_view text);

// \\?\ (which also covers \\?\UNC\).
bool StartsWithExtendedLengthPrefix(std::u16string_view path);
inline bool IsDriveLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

enum class JoinCheck { kPlain, kValidating };

// Joins a directory and a name. Raises EArgumentException "Invalid
// characters in path" as the rules say.
std::u16string JoinPath(const PathStyle& style, std::u16string_view first,
                        std::u16string_view second, JoinCheck check);
// The same into `joined`, whose room is reused.
void JoinPathInto(const PathStyle& style, std::u16string_view first, std::u16string_view second,
                  JoinCheck check, std::u16string& joined);
// Whether the joined path is `first`, then a separator where it needs one,
// then `second`: false where either is empty or `second` stands alone and
// is the joined path itself. Checks no characters.
bool JoinsAfterFirstPart(const PathStyle& style, std::u16string_view first,
                         std::u16string_view second);
// What the joined path then holds before `second`, into `part`.
void FirstPartWithSeparatorInto(const PathStyle& style, std::u16string_view first,
                                std::u16string& part);

// Everything after the last separator of the path (the whole path if it has
// none).
std::u16string_view FileNamePart(const PathStyle& style, std::u16string_view path);
// Everything up to and including the last separator; empty if there is none.
std::u16string_view DirectoryPart(const PathStyle& style, std::u16string_view path);

// The history path with its extension ".XYZ" changed to ".~YZ".
std::u16string TemporaryPath(const PathStyle& style, std::u16string_view history_path);
std::u16string BackupPath(std::u16string_view history_path);

// `*` matches any run, `?` any one character, every other mask character
// itself, with only a to z folded to A to Z.
bool MatchesMask(std::u16string_view name, std::u16string_view mask);

}  // namespace addkvqs
