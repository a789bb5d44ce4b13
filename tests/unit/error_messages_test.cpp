/*
 * Checks the short class name and the exact text of the exceptions that the message functions
 * build. Most tests hand a built exception to ExpectError, which compares both through the base
 * class, while codes and inner errors are checked beside it. System texts go in with or without a
 * period and line break at the end, and the expected messages show what trimming leaves of them.
 * The last test stores, rethrows and nests exceptions to see that their class survives.
 */
#include "common/error_messages.h"

#include <gtest/gtest.h>

#include <exception>

#include "tests/support/raised.h"
#include "tests/support/show.h"

namespace addkvqs {
namespace {

using testing::Show;

// Takes the base class by reference, so one helper serves the derived classes and the name comes
// from the object itself. The texts are compared whole: a stray space, period or line break at the
// end fails as well.
void ExpectError(const Exception& error, std::u16string_view class_name,
                 std::u16string_view message) {
  EXPECT_EQ(std::u16string(error.ClassName()), class_name);
  EXPECT_EQ(error.Message(), message) << Show(error.Message());
}

TEST(OSError, TwoLinesWithTheSignedCodeAndTheTrimmedSystemText) {
  struct Case {
    ErrorCode code;
    std::u16string system_text;
    std::u16string message;
  };
  // The code is printed as a signed 32-bit number, so 0xFFFFFFFF reads -1 and 0x80000000 reads
  // -2147483648. A final period goes with or without a line break behind it: "x." leaves "x". An
  // empty text still keeps the CR LF after the code. Code 0 has a text of its own, and the system
  // text given with it is dropped.
  const Case cases[] = {
      {5, u"Access is denied.\r\n", u"System Error.  Code: 5.\r\nAccess is denied"},
      {2, u"No such file or directory", u"System Error.  Code: 2.\r\nNo such file or directory"},
      {1223, u"", u"System Error.  Code: 1223.\r\n"},
      {0xFFFFFFFF, u"x.", u"System Error.  Code: -1.\r\nx"},
      {0x80000000, u"", u"System Error.  Code: -2147483648.\r\n"},
      {0, u"The operation completed successfully.\r\n", u"A call to an OS function failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const EOSError error = MakeOSError(c.code, c.system_text);
    ExpectError(error, u"EOSError", c.message);
    // Only the printed number is signed. Code() gives back the value passed in, 0xFFFFFFFF for the
    // row whose text says -1.
    EXPECT_EQ(error.Code(), c.code);
  }
}

TEST(OSError, AReplacementLeftAsBackupKeepsTheCodeAndNamesTheBackupOnTheSecondLine) {
  // The system text loses its period and line break first, then ". " joins it to the sentence
  // about the backup, so both stay on the second line.
  const EOSError error = HistoryLeftAsBackup(1177, u"Moving the replacement file failed.\r\n",
                                             u"C:\\data\\KVR.HST.BAK");
  ExpectError(error, u"EOSError",
              u"System Error.  Code: 1177.\r\nMoving the replacement file failed. The previous "
              u"history is in C:\\data\\KVR.HST.BAK");
  EXPECT_EQ(error.Code(), 1177u);
}

// With the Windows meaning of the codes: 5 is access denied.
EInOutError InOutErrorOfWindowsCode(ErrorCode code) {
  // The flag alone decides the text, and the code is just stored or printed. That is why 13 with
  // true reads as access denied below, and 5 with false reads "I/O error 5".
  return MakeInOutError(code, code == 5);
}

TEST(InOutError, AccessDeniedHasItsOwnTextEveryOtherCodeItsNumber) {
  const std::pair<ErrorCode, std::u16string> cases[] = {
      {5, u"File access denied"}, {105, u"I/O error 105"}, {32, u"I/O error 32"},
      {6, u"I/O error 6"},        {4, u"I/O error 4"},
  };
  for (const auto& [code, message] : cases) {
    SCOPED_TRACE(code);
    const EInOutError error = InOutErrorOfWindowsCode(code);
    ExpectError(error, u"EInOutError", message);
    EXPECT_EQ(error.Code(), code);
  }
  // Where the platform tells access denied by another code.
  ExpectError(MakeInOutError(13, true), u"EInOutError", u"File access denied");
  ExpectError(MakeInOutError(5, false), u"EInOutError", u"I/O error 5");
}

TEST(ErrorMessages, FixedTextsAndFileMessages) {
  const std::u16string path = u"C:\\data\\KVR.HST";
  const std::u16string not_found = u"The system cannot find the file specified.\r\n";
  ExpectError(InvalidCharactersInPath(), u"EArgumentException", u"Invalid characters in path");
  ExpectError(InvalidCharactersInSearchPattern(), u"EArgumentException",
              u"Invalid characters in search pattern");
  ExpectError(PathTooLong(), u"EPathTooLongException", u"The specified path is too long");
  ExpectError(PathFormatNotSupported(), u"ENotSupportedException",
              u"The path format is not supported");
  // Same class as the fixed text above, but the words come from the system and are trimmed like
  // those of an OS error.
  ExpectError(NotSupportedFromSystem(u"The filename, directory name, or volume label syntax is "
                                     u"incorrect.\r\n"),
              u"ENotSupportedException",
              u"The filename, directory name, or volume label syntax is incorrect");
  ExpectError(PathNotFound(), u"EDirectoryNotFoundException", u"The specified path was not found");
  ExpectError(CannotOpenFile(path, not_found), u"EFOpenError",
              u"Cannot open file \"C:\\data\\KVR.HST\". The system cannot find the file specified");
  // Without a system text the message still ends in the period and blank that would have led to
  // it.
  ExpectError(CannotOpenFile(path, u""), u"EFOpenError",
              u"Cannot open file \"C:\\data\\KVR.HST\". ");
  // A "%s" in the path or in the system text must come out as it went in, so neither may be used
  // as a format string.
  ExpectError(CannotOpenFile(u"C:\\100%s\\KVR.HST", u"%s"), u"EFOpenError",
              u"Cannot open file \"C:\\100%s\\KVR.HST\". %s");
  ExpectError(CannotCreateFile(u"C:\\data\\KVR.~ST", u"Access is denied.\r\n"), u"EFCreateError",
              u"Cannot create file \"C:\\data\\KVR.~ST\". Access is denied");
  ExpectError(StreamWriteError(), u"EWriteError", u"Stream write error");
  ExpectError(NoMappingForUnicodeCharacter(), u"EEncodingError",
              u"No mapping for the Unicode character exists in the target multi-byte code page");
  ExpectError(InvalidCodePage(), u"EEncodingError", u"Invalid code page");
  // A text that ends in a bare line feed and has no period loses just the line feed.
  ExpectError(CannotReadFile(path, u"Input/output error\n"), u"EReadError",
              u"Cannot read file \"C:\\data\\KVR.HST\". Input/output error");
  ExpectError(LineCannotBeSaved(path, 7), u"EEncodingError",
              u"Cannot save file \"C:\\data\\KVR.HST\": line 7 cannot be written back unchanged "
              u"in the file's encoding");
}

TEST(CouldNotFind, IsABaseExceptionThatKeepsTheCaughtErrorAsInner) {
  const Exception error = CouldNotFind(
      u"KVR64.EXE", std::make_exception_ptr(MakeOSError(87, u"The parameter is incorrect.\r\n")));
  ExpectError(error, u"Exception", u"Could not find KVR64.EXE!");
  // Has to stop the test on null, because std::rethrow_exception must not be given a null pointer.
  ASSERT_NE(error.Inner(), nullptr);
  try {
    // An exception_ptr can be looked into only by throwing it again. An inner error of another
    // class would pass this handler by and fail the test as an uncaught exception.
    std::rethrow_exception(error.Inner());
  } catch (const EOSError& inner) {
    ExpectError(inner, u"EOSError", u"System Error.  Code: 87.\r\nThe parameter is incorrect");
    EXPECT_EQ(inner.Code(), 87u);
  }

  const Exception without_inner = CouldNotFind(u"KVR.EXE", nullptr);
  ExpectError(without_inner, u"Exception", u"Could not find KVR.EXE!");
  EXPECT_EQ(without_inner.Inner(), nullptr);
}

// The entry catches the whole family by the base class and prints the
// class's own short name, so every class must keep its name through a
// reference to the base and when it is kept as the inner error of another.
TEST(ErrorFamily, EveryClassKeepsItsShortNameThroughTheBaseAndAsAnInnerError) {
  // Each pointer is made from an object of the concrete class, since make_exception_ptr stores a
  // copy of the static type it is given.
  const std::pair<std::exception_ptr, std::u16string> cases[] = {
      {std::make_exception_ptr(Exception(u"m")), u"Exception"},
      {std::make_exception_ptr(EOSError(5, u"m")), u"EOSError"},
      {std::make_exception_ptr(EInOutError(105, u"m")), u"EInOutError"},
      {std::make_exception_ptr(EArgumentException(u"m")), u"EArgumentException"},
      {std::make_exception_ptr(ENotSupportedException(u"m")), u"ENotSupportedException"},
      {std::make_exception_ptr(EPathTooLongException(u"m")), u"EPathTooLongException"},
      {std::make_exception_ptr(EDirectoryNotFoundException(u"m")), u"EDirectoryNotFoundException"},
      {std::make_exception_ptr(EFOpenError(u"m")), u"EFOpenError"},
      {std::make_exception_ptr(EFCreateError(u"m")), u"EFCreateError"},
      {std::make_exception_ptr(EReadError(u"m")), u"EReadError"},
      {std::make_exception_ptr(EWriteError(u"m")), u"EWriteError"},
      {std::make_exception_ptr(EEncodingError(u"m")), u"EEncodingError"},
      {std::make_exception_ptr(EFileChangedError(u"m")), u"EFileChangedError"},
  };
  for (const auto& [error, name] : cases) {
    SCOPED_TRACE(Show(name));
    try {
      std::rethrow_exception(error);
    } catch (const Exception& base) {
      EXPECT_EQ(std::u16string(base.ClassName()), name);
    }
    // The nested error is shown as its class name, a colon and its message, so the EReadError row
    // expects "EReadError: m".
    EXPECT_EQ(testing::InnerErrorLineOf(CouldNotFind(u"KVR.EXE", error)), name + u": m");
  }
}

}  // namespace
}  // namespace addkvqs
