/*
 * Checks the conversion between native byte names and UTF-16 text, and how errno values become
 * texts and an EOSError. Each table row is decoded and encoded again, so a name has to come back
 * with the same bytes.
 */
#include "platform/posix/native_names.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/posix/posix_errors.h"
#include "tests/support/show.h"

namespace addkvqs::posix {
namespace {

using testing::ShowBytes;

struct NameCase {
  std::string native;
  std::u16string text;
};

TEST(NativeNames, UtfEightNamesDecodeAndStrayBytesTravelAsLoneSurrogates) {
  // A byte that is not valid UTF-8 becomes the unit 0xDC00 plus its value: 0xE9 gives 0xDCE9. The
  // last row is a surrogate written in UTF-8 form, which is not valid, so its three bytes travel
  // singly.
  const NameCase cases[] = {
      {"a.kvq", u"a.kvq"},
      {"caf\xC3\xA9.kvq", u"caf\u00E9.kvq"},
      {"\xF0\x9F\x98\x80.kvq", u"\xD83D\xDE00.kvq"},
      {"caf\xE9.kvq", u"caf\xDCE9.kvq"},
      {"\xFF\xFE", u"\xDCFF\xDCFE"},
      {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(ShowBytes(c.native));
    EXPECT_EQ(FromNative(c.native), c.text);
    EXPECT_EQ(ShowBytes(ToNative(c.text)), ShowBytes(c.native));
  }
  // A surrogate that carries no byte has no native form of its own.
  EXPECT_EQ(ToNative(u"\xD800"), "\xEF\xBF\xBD");
}

TEST(NativeNames, ErrnoTextsAreTheCLibrarysAndUnknownCodesHaveNone) {
  EXPECT_EQ(ErrnoText(ENOENT), u"No such file or directory");
  EXPECT_EQ(ErrnoText(EACCES), u"Permission denied");
  EXPECT_EQ(ErrnoText(99999), u"");
  try {
    ThrowErrno(ENOENT);
    ADD_FAILURE() << "nothing raised";
  } catch (const EOSError& error) {
    EXPECT_EQ(error.Code(), static_cast<ErrorCode>(ENOENT));
    EXPECT_EQ(error.Message(), u"System Error.  Code: 2.\r\nNo such file or directory");
  }
}

}  // namespace
}  // namespace addkvqs::posix
