/*
 * Parses UTF-8 text into a tree of JsonValue by recursive descent. ParseJson starts a reader,
 * whose Document reads one value and refuses anything but blanks after it. Value picks a branch by
 * the next characters and calls itself through Sequence for nested items. The methods share one
 * position, at_, which only moves forward, and a failure throws at once, so a partial tree is
 * never returned.
 */
#include "tests/support/json_value.h"

#include <stdexcept>
#include <utility>

#include "common/utf.h"

namespace addkvqs::testing {
namespace {

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  JsonValue Document() {
    JsonValue value = Value();
    SkipBlanks();
    if (at_ != text_.size()) Fail("text after the value");
    return value;
  }

 private:
  JsonValue Value() {
    SkipBlanks();
    JsonValue value;
    if (Take('{')) {
      value.kind = JsonValue::Kind::kObject;
      Sequence('}', [&] {
        SkipBlanks();
        std::u16string name = String();
        SkipBlanks();
        if (!Take(':')) Fail("':' expected");
        // A repeated name is kept as a further member; Find then answers the first.
        value.members.push_back({std::move(name), Value()});
      });
    } else if (Take('[')) {
      value.kind = JsonValue::Kind::kArray;
      Sequence(']', [&] { value.items.push_back(Value()); });
    } else if (Word("true")) {
      value.kind = JsonValue::Kind::kBool;
      value.flag = true;
    } else if (Word("false")) {
      value.kind = JsonValue::Kind::kBool;
    } else {
      // Whatever starts no other kind is read as a string, so a number or null fails here with "a
      // value expected".
      value.text = String();
    }
    return value;
  }

  // Items separated by commas up to `close`, the opening bracket taken.
  template <typename ReadItem>
  void Sequence(char close, ReadItem read_item) {
    SkipBlanks();
    // Only an empty sequence may close here. After a comma an item must follow, so `["a",]` fails.
    if (Take(close)) return;
    do {
      read_item();
      SkipBlanks();
    } while (Take(','));
    if (!Take(close)) Fail("',' or the closing bracket expected");
  }

  std::u16string String() {
    if (!Take('"')) Fail("a value expected");
    std::u16string text;
    std::size_t run = at_;  // the start of the bytes not yet decoded
    const auto flush = [&] {
      // Decodes the plain bytes since the last escape. For `a\nb` the first call adds "a", the
      // escape adds the line feed, and the last call adds "b".
      const auto decoded = DecodeUtf8Strict(text_.substr(run, at_ - run));
      if (!decoded) Fail("invalid UTF-8");
      text += *decoded;
    };
    while (at_ < text_.size() && text_[at_] != '"') {
      if (text_[at_] != '\\') {
        ++at_;
        continue;
      }
      flush();
      ++at_;
      text += Escaped();
      run = at_;
    }
    flush();
    if (!Take('"')) Fail("unterminated string");
    return text;
  }

  // The character of the escape after a backslash; \u gives one code unit,
  // so a surrogate pair is two escapes, as JSON writes it.
  char16_t Escaped() {
    if (at_ == text_.size()) Fail("unterminated escape");
    const char c = text_[at_++];
    switch (c) {
      case '"':
      case '\\':
      case '/':
        return static_cast<char16_t>(c);
      case 'n':
        return u'\n';
      case 'r':
        return u'\r';
      case 't':
        return u'\t';
      case 'b':
        return u'\b';
      case 'f':
        return u'\f';
      case 'u':
        return HexUnit();
      default:
        Fail("unknown escape");
    }
  }

  char16_t HexUnit() {
    // at_ never passes the end, so the subtraction cannot wrap.
    if (text_.size() - at_ < 4) Fail("short \\u escape");
    unsigned unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) Fail("bad \\u escape");
      // The first digit weighs most: 00e9 gives 0, 0, 14, then 14 * 16 + 9 = 233.
      unit = unit * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<char16_t>(unit);
  }

  void SkipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }
  bool Take(char c) {
    if (at_ == text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool Word(std::string_view word) {
    // What follows the word is not checked here; in `truex` the caller stops at the "x".
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  [[noreturn]] void Fail(const char* what) const {
    // The offset is where reading stopped, which for a bad escape is just past the offending
    // character.
    throw std::invalid_argument("JSON at byte " + std::to_string(at_) + ": " + what);
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

const JsonValue* JsonValue::Find(std::u16string_view name) const {
  for (const auto& [member_name, value] : members) {
    // The pointer leads into members, so it is valid only while that vector lives unchanged.
    if (member_name == name) return &value;
  }
  return nullptr;
}

JsonValue ParseJson(std::string_view text) {
  return JsonReader(text).Document();
}

}  // namespace addkvqs::testing
