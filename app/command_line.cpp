/*
 * Walks the raw command line once from left to right; the tokenizer keeps its position between
 * calls, so the argument is read from where the program's name stopped. Without a raw line, the
 * arguments that come already split are searched instead. Either way, an empty result means no
 * argument was found.
 */
#include "app/command_line.h"

namespace addkvqs {
namespace {

// Codes 1 to 32 separate tokens; NUL is the end of the line.
bool IsSeparatorCharacter(char16_t c) {
  return c >= 1 && c <= 32;
}

class Tokenizer {
 public:
  explicit Tokenizer(std::u16string_view line) : line_(line) {}

  // Skips separators and pairs of double quotes, in any mix.
  void SkipToToken() {
    while (pos_ < line_.size()) {
      if (IsSeparatorCharacter(line_[pos_])) {
        ++pos_;
      } else if (line_[pos_] == u'"' && pos_ + 1 < line_.size() && line_[pos_ + 1] == u'"') {
        // Only pairs ahead of a token are skipped here: after the name in `tool "" "a b"`, the
        // next token is `a b`.
        pos_ += 2;
      } else {
        break;
      }
    }
  }

  std::u16string NextToken() {
    SkipToToken();
    std::u16string token;
    bool quoted = false;
    // The position never moves past a NUL, so later calls give empty tokens too.
    while (pos_ < line_.size() && line_[pos_] != u'\0') {
      const char16_t c = line_[pos_];
      if (c == u'"') {
        quoted = !quoted;
      } else if (!quoted && IsSeparatorCharacter(c)) {
        break;
      } else {
        token += c;
      }
      ++pos_;
    }
    return token;
  }

 private:
  std::u16string_view line_;
  std::size_t pos_ = 0;
};

}  // namespace

std::u16string FirstArgumentOfCommandLine(std::u16string_view command_line) {
  Tokenizer tokenizer(command_line);
  tokenizer.NextToken();  // the program's name
  return tokenizer.NextToken();
}

std::u16string FirstArgument(const CommandLineArguments& arguments) {
  if (arguments.raw_command_line) return FirstArgumentOfCommandLine(*arguments.raw_command_line);
  for (std::size_t i = 1; i < arguments.split.size(); ++i) {
    if (!arguments.split[i].empty()) return arguments.split[i];
  }
  return {};
}

}  // namespace addkvqs
