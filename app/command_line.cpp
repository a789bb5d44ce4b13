#include "app/command_line.h"

namespace addkvqs {
namespace {

// Codes 1 to 32 separate tokens; NUL is the end of the line.
bool IsSeparatorCharacter(char16_t c) {
  return c >= 1 && c <= 32;
}

// Skips separators and pairs of double quotes, in any mix, from `pos` on.
void SkipToToken(std::u16string_view line, std::size_t& pos) {
  while (pos < line.size()) {
    if (IsSeparatorCharacter(line[pos])) {
      ++pos;
    } else if (line[pos] == u'"' && pos + 1 < line.size() && line[pos + 1] == u'"') {
      pos += 2;
    } else {
      break;
    }
  }
}

// The token from `pos` on; `pos` is left where it ends.
std::u16string NextToken(std::u16string_view line, std::size_t& pos) {
  SkipToToken(line, pos);
  std::u16string token;
  bool quoted = false;
  while (pos < line.size() && line[pos] != u'\0') {
    const char16_t c = line[pos];
    if (c == u'"') {
      quoted = !quoted;
    } else if (!quoted && IsSeparatorCharacter(c)) {
      break;
    } else {
      token += c;
    }
    ++pos;
  }
  return token;
}

}  // namespace

std::u16string FirstArgumentOfCommandLine(std::u16string_view command_line) {
  std::size_t pos = 0;
  NextToken(command_line, pos);  // the program's name
  return NextToken(command_line, pos);
}

std::u16string FirstArgument(const CommandLineArguments& arguments) {
  if (arguments.raw_command_line) return FirstArgumentOfCommandLine(*arguments.raw_command_line);
  for (std::size_t i = 1; i < arguments.split.size(); ++i) {
    if (!arguments.split[i].empty()) return arguments.split[i];
  }
  return {};
}

}  // namespace addkvqs
