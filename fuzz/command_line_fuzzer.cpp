// Fuzzes the command-line splitter that picks the first argument.
//
// Input: one byte choosing the mode, then either any command line (mode
// even) or the pieces of a line built so that its first argument is known
// (mode odd): the program's name, separators, the argument, the rest.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"

namespace addkvqs::fuzz {
namespace {

constexpr std::size_t kMaxLineUnits = 512;
constexpr std::size_t kMaxTokenUnits = 24;

bool IsSeparator(char16_t c) {
  return c >= 1 && c <= 32;
}

std::u16string WithoutQuotes(std::u16string_view text) {
  std::u16string result;
  for (const char16_t c : text) {
    if (c != u'"') result += c;
  }
  return result;
}

// Without any double quote the rule is a plain split at codes 1 to 32, up
// to the first NUL.
std::u16string SecondWordOf(std::u16string_view line) {
  line = line.substr(0, line.find(u'\0'));
  std::vector<std::u16string_view> words;
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || IsSeparator(line[i])) {
      if (i > begin) words.push_back(line.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  return words.size() >= 2 ? std::u16string(words[1]) : std::u16string();
}

// What holds for any line: the quotes are dropped, the line's end and its
// first NUL are never crossed, and the argument is one stretch of the line.
void CheckAnyLine(std::u16string_view line) {
  const std::u16string argument = FirstArgumentOfCommandLine(line);
  ADDKVQS_FUZZ_REQUIRE(argument.find(u'"') == std::u16string::npos);
  ADDKVQS_FUZZ_REQUIRE(argument.find(u'\0') == std::u16string::npos);
  const std::u16string_view before_nul = line.substr(0, line.find(u'\0'));
  ADDKVQS_FUZZ_REQUIRE(WithoutQuotes(before_nul).find(argument) != std::u16string::npos);
  if (line.find(u'"') == std::u16string_view::npos) {
    ADDKVQS_FUZZ_REQUIRE(argument == SecondWordOf(line));
  }
}

// A token of up to kMaxTokenUnits units, none of them a double quote or
// NUL: the splitter cannot give those back.
std::u16string TakeToken(FuzzInput& input) {
  const std::size_t length = input.TakeByte() % (kMaxTokenUnits + 1);
  std::u16string token;
  for (std::size_t i = 0; i < length && !input.Empty(); ++i) {
    const char16_t c = input.TakeUnit();
    if (c != u'"' && c != u'\0') token += c;
  }
  return token;
}

// Writes a token so that the splitter must give it back: every separator
// stands inside double quotes, and the input switches quoting on and off
// and puts in empty pairs elsewhere, which add nothing. A quote still open
// at the end of the line may stay open.
std::u16string WriteToken(std::u16string_view token, FuzzInput& input, bool ends_line) {
  std::u16string written;
  bool quoted = false;
  for (const char16_t c : token) {
    const std::uint8_t choice = input.TakeByte();
    if (choice & 1) {
      written += u'"';
      quoted = !quoted;
    }
    if (choice & 2) written += u"\"\"";
    if (IsSeparator(c) && !quoted) {
      written += u'"';
      quoted = true;
    }
    written += c;
  }
  const std::uint8_t choice = input.TakeByte();
  if (choice & 2) written += u"\"\"";
  if (quoted && !(ends_line && (choice & 1))) written += u'"';
  return written;
}

// At least one separator, then separators and empty pairs in any mix.
std::u16string WriteSeparators(FuzzInput& input) {
  std::u16string written(1, static_cast<char16_t>(1 + input.TakeByte() % 32));
  const std::uint8_t count = input.TakeByte() % 4;
  for (std::uint8_t i = 0; i < count; ++i) {
    const std::uint8_t choice = input.TakeByte();
    if (choice & 1) {
      written += u"\"\"";
    } else {
      written += static_cast<char16_t>(1 + choice % 32);
    }
  }
  return written;
}

void CheckBuiltLine(FuzzInput& input) {
  std::u16string program = TakeToken(input);
  if (program.empty()) program = u"p";
  std::u16string line = WriteToken(program, input, /*ends_line=*/false);
  line += WriteSeparators(input);
  const std::u16string argument = TakeToken(input);
  // An empty argument would let the next token take its place.
  const bool rest_follows = !argument.empty() && (input.TakeByte() & 1);
  line += WriteToken(argument, input, /*ends_line=*/!rest_follows);
  if (rest_follows) {
    line += WriteSeparators(input);
    line += input.TakeText(kMaxLineUnits);
  }
  ADDKVQS_FUZZ_REQUIRE(FirstArgumentOfCommandLine(line) == argument);
  CheckAnyLine(line);
}

}  // namespace
}  // namespace addkvqs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace addkvqs::fuzz;
  FuzzInput input(data, size);
  if (input.TakeByte() & 1) {
    CheckBuiltLine(input);
  } else {
    CheckAnyLine(input.TakeText(kMaxLineUnits));
  }
  return 0;
}
