/*
 * Puts together exceptions and their message texts. Each function answers the exception by value
 * and leaves the throw to its caller. System texts are trimmed here, so callers pass them on as
 * they got them.
 */
#include "common/error_messages.h"

#include "common/text.h"

namespace addkvqs {
namespace {

// `format` needs two %s, the path's first and the system text's second, since the values are
// handed over in that order.
std::u16string FileMessage(std::u16string_view format, std::u16string_view full_path,
                           std::u16string_view system_text) {
  return FillFormat(format, {full_path, TrimSystemText(system_text)});
}

}  // namespace

EOSError MakeOSError(ErrorCode code, std::u16string_view untrimmed_system_text) {
  // Code 0 names no system error, so a fixed text stands in and the system text passed is dropped.
  if (code == 0) return EOSError(code, u"A call to an OS function failed");
  // The cast prints a code with its top bit set as a negative number: 0x80070005 becomes
  // -2147024891.
  return EOSError(code, FillFormat(u"System Error.  Code: %d.\r\n%s",
                                   {DecimalText(static_cast<std::int32_t>(code)),
                                    TrimSystemText(untrimmed_system_text)}));
}

// Unlike MakeOSError, this has no case for code 0, which would be printed as "Code: 0." with the
// text passed.
EOSError HistoryLeftAsBackup(ErrorCode code, std::u16string_view untrimmed_system_text,
                             std::u16string_view backup_path) {
  return EOSError(code, FillFormat(u"System Error.  Code: %d.\r\n%s. The previous history is in %s",
                                   {DecimalText(static_cast<std::int32_t>(code)),
                                    TrimSystemText(untrimmed_system_text), backup_path}));
}

EInOutError MakeInOutError(ErrorCode code, bool access_denied) {
  // The fixed text leaves the number out, but the exception still carries the code.
  if (access_denied) return EInOutError(code, u"File access denied");
  return EInOutError(code,
                     FillFormat(u"I/O error %d", {DecimalText(static_cast<std::int32_t>(code))}));
}

EArgumentException InvalidCharactersInPath() {
  return EArgumentException(u"Invalid characters in path");
}

EArgumentException InvalidCharactersInSearchPattern() {
  return EArgumentException(u"Invalid characters in search pattern");
}

EPathTooLongException PathTooLong() {
  return EPathTooLongException(u"The specified path is too long");
}

ENotSupportedException PathFormatNotSupported() {
  return ENotSupportedException(u"The path format is not supported");
}

// Keeps the system's words alone: neither a code nor a path goes into the exception.
ENotSupportedException NotSupportedFromSystem(std::u16string_view untrimmed_system_text) {
  return ENotSupportedException(TrimSystemText(untrimmed_system_text));
}

EDirectoryNotFoundException PathNotFound() {
  return EDirectoryNotFoundException(u"The specified path was not found");
}

EFOpenError CannotOpenFile(std::u16string_view full_path, std::u16string_view system_text) {
  return EFOpenError(FileMessage(u"Cannot open file \"%s\". %s", full_path, system_text));
}

EFCreateError CannotCreateFile(std::u16string_view full_path, std::u16string_view system_text) {
  return EFCreateError(FileMessage(u"Cannot create file \"%s\". %s", full_path, system_text));
}

EReadError CannotReadFile(std::u16string_view full_path, std::u16string_view system_text) {
  return EReadError(FileMessage(u"Cannot read file \"%s\". %s", full_path, system_text));
}

EReadError FileReadShort(std::u16string_view full_path) {
  return EReadError(FillFormat(
      u"Cannot read file \"%s\". Fewer bytes could be read than the file holds", {full_path}));
}

// The limit is only words here; the check that picks this error has to keep to the same 2 GiB.
EReadError FileTooLarge(std::u16string_view full_path) {
  return EReadError(
      FillFormat(u"Cannot read file \"%s\". The file is 2 GiB or larger", {full_path}));
}

EWriteError StreamWriteError() {
  return EWriteError(u"Stream write error");
}

EEncodingError NoMappingForUnicodeCharacter() {
  return EEncodingError(
      u"No mapping for the Unicode character exists in the target multi-byte code page");
}

EEncodingError InvalidCodePage() {
  return EEncodingError(u"Invalid code page");
}

// `line_number` is printed as it comes, so a caller that counts from 0 has to add 1 first.
EEncodingError LineCannotBeSaved(std::u16string_view full_path, std::int64_t line_number) {
  return EEncodingError(
      FillFormat(u"Cannot save file \"%s\": line %d cannot be written back unchanged in the "
                 u"file's encoding",
                 {full_path, DecimalText(line_number)}));
}

EEncodingError NulCharacterInFile(std::u16string_view full_path, std::int64_t line_number) {
  return EEncodingError(
      FillFormat(u"Cannot save file \"%s\": line %d holds a NUL character, and saving would "
                 u"drop everything from it on",
                 {full_path, DecimalText(line_number)}));
}

EFileChangedError HistoryFileChanged(std::u16string_view full_path) {
  return EFileChangedError(
      FillFormat(u"File \"%s\" was changed by another program while this run worked on it; it was "
                 u"left as that program wrote it",
                 {full_path}));
}

// Shares its type with HistoryFileChanged, so a handler that catches by type can tell the two
// apart only by the text. `full_path` is the replacement's here, not the history file's.
EFileChangedError ReplacementFileChanged(std::u16string_view full_path) {
  return EFileChangedError(
      FillFormat(u"File \"%s\" was moved or replaced by another program before it took the place "
                 u"of the history file; the history file was left as it was",
                 {full_path}));
}

// The one error here that carries a cause: `inner` is moved in, so the exception takes over this
// function's reference to it.
Exception CouldNotFind(std::u16string_view executable_name, std::exception_ptr inner) {
  return Exception(FillFormat(u"Could not find %s!", {executable_name}), std::move(inner));
}

}  // namespace addkvqs
