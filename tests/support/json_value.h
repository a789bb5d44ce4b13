// A reader for the part of JSON that the tests' data files use: objects,
// arrays, strings and true/false. Numbers and null are refused, so a data
// file that needs them fails loudly instead of reading as something else.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace addkvqs::testing {

struct JsonValue {
  enum class Kind { kString, kBool, kArray, kObject };
  Kind kind = Kind::kString;
  std::u16string text;  // a string
  bool flag = false;    // true or false
  std::vector<JsonValue> items;
  std::vector<std::pair<std::u16string, JsonValue>> members;

  // The member of that name, or nullptr.
  const JsonValue* Find(std::u16string_view name) const;
};

// Reads one value from UTF-8 text; throws std::invalid_argument, naming the
// byte offset, on anything else.
JsonValue ParseJson(std::string_view text);

}  // namespace addkvqs::testing
