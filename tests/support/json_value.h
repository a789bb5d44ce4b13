// A reader for the part of JSON that the tests' data files use: objects,
// arrays, strings and true/false. Numbers and null are refused, so a data
// file that needs them fails loudly instead of reading as something else.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace addkvqs::testing {

struct JsonMember;

struct JsonValue {
  enum class Kind { kString, kBool, kArray, kObject };
  Kind kind = Kind::kString;
  std::u16string text;  // a string
  bool flag = false;    // true or false
  std::vector<JsonValue> items;
  std::vector<JsonMember> members;  // an object's, in their order

  // The member of that name, or nullptr.
  const JsonValue* Find(std::u16string_view name) const;
};

// A member of an object, a named struct rather than a pair so that the
// vector above may hold it before it is complete.
struct JsonMember {
  std::u16string name;
  JsonValue value;
};

// Reads one value from UTF-8 text; throws std::invalid_argument, naming the
// byte offset, on anything else.
JsonValue ParseJson(std::string_view text);

}  // namespace addkvqs::testing
