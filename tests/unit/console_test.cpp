#include "app/console.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/fake_system.h"
#include "tests/support/raised.h"

namespace addkvqs {
namespace {

using testing::FakeSystem;
using testing::Raised;
using testing::StreamWrite;

// These numbers index the fake's settings and counters for each stream; a recorded write names its
// stream by StdStream instead.
constexpr int kOut = 0;
constexpr int kErr = 1;

std::vector<std::string> WritesOf(const FakeSystem& platform, StdStream stream) {
  std::vector<std::string> writes;
  for (const StreamWrite& write : platform.streams.stream_writes) {
    if (write.stream == stream) writes.push_back(write.bytes);
  }
  return writes;
}

using Writes = std::vector<std::string>;

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() { platform_.streams.stream_kinds[kOut] = StreamKind::kOther; }
  Writes OutputWrites() const { return WritesOf(platform_, StdStream::kOutput); }

  FakeSystem platform_;
  Console console_{platform_.streams, platform_.text, platform_.errors};
};

TEST_F(ConsoleTest, OnAPipeLinesWaitUntilTheBufferIsFullOrTheProgramEnds) {
  console_.Output().Put(u"Skipping: ").Put(u"a.kvq").EndLine();
  console_.Output().Put(u"Adding:   ").Put(u"b.kvq").EndLine();
  // The two lines take 17 bytes each, 34 in all, far short of a full block.
  EXPECT_EQ(OutputWrites(), Writes{});
  console_.FlushAtExit();
  EXPECT_EQ(OutputWrites(), Writes{"Skipping: a.kvq\r\nAdding:   b.kvq\r\n"});
}

TEST_F(ConsoleTest, OnAPipeTheBufferGoesOutIn128ByteBlocksWhateverTheLines) {
  // Ten lines of 19 bytes: one block of 128 bytes, the other 62 at the end.
  std::string all;
  for (int i = 0; i < 10; ++i) {
    console_.Output().Put(u"Adding:   f").Put(i).Put(u"0.kvq").EndLine();
    // Appended piece by piece: gcc 12 warns falsely about overlapping
    // copies in `"literal" + std::string` on 32-bit targets.
    all.append("Adding:   f").append(std::to_string(i)).append("0.kvq\r\n");
  }
  ASSERT_EQ(all.size(), 190u);
  // Six lines take 114 bytes, so the block ends 14 bytes into the seventh: blocks pay no heed to
  // line ends.
  EXPECT_EQ(OutputWrites(), Writes{all.substr(0, 128)});
  console_.FlushAtExit();
  // The extra parentheses keep the macro from reading the comma inside the braces as one between
  // its arguments.
  EXPECT_EQ(OutputWrites(), (Writes{all.substr(0, 128), all.substr(128)}));
}

TEST_F(ConsoleTest, OnAPipeALineThatFillsTheBufferExactlyGoesOutAtOnce) {
  // 126 characters and the two bytes of the line end make exactly 128.
  console_.Output().Put(std::u16string(126, u'x')).EndLine();
  EXPECT_EQ(OutputWrites(), Writes{std::string(126, 'x') + "\r\n"});
  console_.FlushAtExit();
  // The buffer is empty by now, and flushing it must not add an empty write.
  EXPECT_EQ(OutputWrites().size(), 1u);
}

TEST_F(ConsoleTest, OnACharacterDeviceEveryLineGoesOutWhenItEnds) {
  platform_.streams.stream_kinds[kOut] = StreamKind::kCharacterDevice;
  console_.Output().Put(u"a").EndLine();
  EXPECT_EQ(OutputWrites(), Writes{"a\r\n"});
  console_.Output().Put(std::u16string(200, u'y')).EndLine();
  EXPECT_EQ(OutputWrites(),
            (Writes{"a\r\n", std::string(128, 'y'), std::string(72, 'y') + "\r\n"}));
  console_.Output().EndLine();
  EXPECT_EQ(OutputWrites().back(), "\r\n");
}

TEST_F(ConsoleTest, NumbersArePlainDecimal) {
  console_.Output()
      .Put(0)
      .Put(u" ")
      .Put(-5)
      .Put(u" ")
      .Put(std::numeric_limits<std::int32_t>::max())
      .Put(u" ")
      .Put(std::numeric_limits<std::int32_t>::min())
      .EndLine();
  console_.FlushAtExit();
  EXPECT_EQ(platform_.streams.Written(StdStream::kOutput), "0 -5 2147483647 -2147483648\r\n");
}

TEST_F(ConsoleTest, EachStreamTakesItsCodePageFromItsKindAtFirstUse) {
  platform_.streams.stream_kinds[kErr] = StreamKind::kCharacterDevice;
  const std::u16string text = u"caf\u00E9 \u20AC \u03B1";
  console_.Output().Put(text).EndLine();
  console_.Error().Put(text).EndLine();
  // Changing the code pages later changes nothing for streams already open.
  platform_.streams.console_code_page = testing::kFakeAnsiCodePage;
  platform_.streams.redirected_code_page = kCodePageUtf8;
  console_.Output().Put(text).EndLine();
  console_.Error().Put(text).EndLine();
  console_.FlushAtExit();
  EXPECT_EQ(platform_.streams.Written(StdStream::kOutput), "caf\xE9 \x80 ?\r\ncaf\xE9 \x80 ?\r\n");
  EXPECT_EQ(platform_.streams.Written(StdStream::kError),
            "caf\xC3\xA9 \xE2\x82\xAC \xCE\xB1\r\ncaf\xC3\xA9 \xE2\x82\xAC \xCE\xB1\r\n");
  EXPECT_EQ(platform_.streams.stream_queries[kOut], 1);
  EXPECT_EQ(platform_.streams.stream_queries[kErr], 1);
  EXPECT_EQ(platform_.text.opened_code_pages,
            (std::vector<std::uint32_t>{testing::kFakeAnsiCodePage, kCodePageUtf8}));
}

// The tool's own words come as ASCII bytes; they must read in the line as
// the same words given as text would, before or after text of any kind, in
// a code page that keeps ASCII as it is and in one that does not (the fake
// UTF-16 converter, which writes nothing).
TEST_F(ConsoleTest, AsciiWordsComeOutAsTheSameWordsGivenAsTextWouldInAnyCodePage) {
  for (const std::uint32_t code_page : {testing::kFakeAnsiCodePage, kCodePageUtf16LE}) {
    SCOPED_TRACE(code_page);
    FakeSystem platform;
    platform.streams.stream_kinds[kOut] = StreamKind::kOther;
    platform.streams.redirected_code_page = code_page;
    Console console(platform.streams, platform.text, platform.errors);
    console.Output().Put("Adding:   ").Put(u"a.kvq").EndLine();
    console.Output().Put("Adding:   ").Put(u"caf\u00E9").Put(" x").Put(u".kvq").EndLine();
    console.FlushAtExit();
    FakeSystem as_text;
    as_text.streams.stream_kinds[kOut] = StreamKind::kOther;
    as_text.streams.redirected_code_page = code_page;
    Console text_console(as_text.streams, as_text.text, as_text.errors);
    text_console.Output().Put(u"Adding:   a.kvq").EndLine();
    text_console.Output().Put(u"Adding:   caf\u00E9 x.kvq").EndLine();
    text_console.FlushAtExit();
    EXPECT_EQ(platform.streams.Written(StdStream::kOutput),
              as_text.streams.Written(StdStream::kOutput));
  }
  FakeSystem platform;
  platform.streams.stream_kinds[kOut] = StreamKind::kOther;
  Console console(platform.streams, platform.text, platform.errors);
  console.Output().Put("Adding:   ").Put(u"caf\u00E9").Put(" x").EndLine();
  console.FlushAtExit();
  EXPECT_EQ(platform.streams.Written(StdStream::kOutput), "Adding:   caf\xE9 x\r\n");
}

TEST_F(ConsoleTest, ALineWhoseCodePageCannotConvertFailsInsteadOfLosingItsText) {
  platform_.streams.redirected_code_page = 9999;
  console_.Output().EndLine();
  EXPECT_EQ(Raised([&] { console_.Output().Put(u"Adding:   ").Put(u"a.kvq").EndLine(); }),
            u"EEncodingError: Invalid code page");
  console_.FlushAtExit();
  EXPECT_EQ(platform_.streams.Written(StdStream::kOutput), "\r\n");
}

TEST_F(ConsoleTest, AMissingStreamFailsEveryLineWithIOError105AndWritesNothing) {
  platform_.streams.stream_kinds[kOut] = StreamKind::kMissing;
  for (int line = 0; line < 2; ++line) {
    ConsoleStream& output = console_.Output().Put(u"0 files found; ").Put(0);
    try {
      output.EndLine();
      ADD_FAILURE() << "the line ended";
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.Message(), u"I/O error 105");
      EXPECT_EQ(error.Code(), 105u);
    }
  }
  console_.FlushAtExit();
  EXPECT_TRUE(platform_.streams.stream_writes.empty());
  EXPECT_TRUE(platform_.text.opened_code_pages.empty());
}

struct FailureCase {
  const char* what;
  StreamKind kind;
  ErrorCode code;
  std::u16string message;
  // The default makes 5 mean access denied. A case that gives its own map replaces this one
  // entirely, so 5 is then an ordinary code.
  std::map<ErrorCode, FailureKind> failure_kinds = {{5, FailureKind::kAccessDenied}};
};

// A failed write shows when the line ends, not before, and its bytes are
// lost; what comes after goes out as usual.
TEST_F(ConsoleTest, AFailedWriteShowsAtTheEndOfTheLineAndItsBytesAreLost) {
  const FailureCase cases[] = {
      {"pipe, broken", StreamKind::kOther, 32, u"I/O error 32"},
      {"pipe, access denied", StreamKind::kOther, 5, u"File access denied"},
      {"character device", StreamKind::kCharacterDevice, 6, u"I/O error 6"},
      // Which codes mean access denied is the platform's to say.
      {"access denied by another code",
       StreamKind::kOther,
       13,
       u"File access denied",
       {{13, FailureKind::kAccessDenied}}},
      {"5 where it does not mean access denied",
       StreamKind::kOther,
       5,
       u"I/O error 5",
       {{13, FailureKind::kAccessDenied}}},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSystem platform;
    platform.streams.stream_kinds[kOut] = c.kind;
    platform.streams.stream_write_errors[kOut][1] = c.code;
    platform.errors.failure_kinds = c.failure_kinds;
    Console console(platform.streams, platform.text, platform.errors);
    // 200 bytes: the first block of 128 is written, and fails, during Put.
    ConsoleStream& line = console.Output().Put(std::u16string(200, u'x'));
    try {
      line.EndLine();
      ADD_FAILURE() << "the line ended";
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.Message(), c.message);
    }
    console.Output().Put(u"next").EndLine();
    console.FlushAtExit();
    const std::string rest = std::string(72, 'x') + "\r\n";
    const Writes expected =
        c.kind == StreamKind::kOther ? Writes{rest + "next\r\n"} : Writes{rest, "next\r\n"};
    EXPECT_EQ(platform.streams.Written(StdStream::kOutput), rest + "next\r\n");
    Writes succeeded;
    for (const StreamWrite& write : platform.streams.stream_writes) {
      if (!write.failed) succeeded.push_back(write.bytes);
    }
    EXPECT_EQ(succeeded, expected);
  }
}

TEST_F(ConsoleTest, AtExitOutputGoesBeforeErrorAndFailuresAreNotReported) {
  platform_.streams.stream_kinds[kErr] = StreamKind::kOther;
  console_.Error().Put(u"EOSError: x").EndLine();
  console_.Output().Put(u"Adding:   a.kvq").EndLine();
  platform_.streams.stream_write_errors[kOut][1] = 32;
  console_.FlushAtExit();
  ASSERT_EQ(platform_.streams.stream_writes.size(), 2u);
  EXPECT_EQ(platform_.streams.stream_writes[0].stream, StdStream::kOutput);
  EXPECT_TRUE(platform_.streams.stream_writes[0].failed);
  EXPECT_EQ(platform_.streams.stream_writes[1].stream, StdStream::kError);
  EXPECT_EQ(platform_.streams.stream_writes[1].bytes, "EOSError: x\r\n");
}

TEST_F(ConsoleTest, AStreamNeverUsedIsNeverOpened) {
  console_.Output().Put(u"x").EndLine();
  console_.FlushAtExit();
  EXPECT_EQ(platform_.streams.stream_queries[kErr], 0);
  EXPECT_EQ(platform_.streams.Written(StdStream::kError), "");
}

}  // namespace
}  // namespace addkvqs
