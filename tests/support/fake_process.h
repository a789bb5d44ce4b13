// The in-memory process of the tests: the arguments, the answer of the
// 64-bit probe and the executables the search finds, as a test sets them,
// and what was asked of them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/system_errors.h"

namespace addkvqs::testing {

class FakeProcess : public Process {
 public:
  // A failure carries the text `errors` has for its code.
  explicit FakeProcess(SystemErrors& errors);

  // --- What a test sets up -------------------------------------------------
  CommandLineArguments arguments;
  bool wow64 = true;
  ErrorCode wow64_error = 0;
  std::map<std::u16string, std::u16string> executables;  // name -> full path
  ErrorCode search_error = 0;
  bool search_throws_foreign = false;  // an exception outside the family

  // --- What the fake saw ---------------------------------------------------
  std::vector<std::u16string> searched_names;
  int wow64_queries = 0;

  // --- Process -------------------------------------------------------------
  CommandLineArguments Arguments() override { return arguments; }
  bool IsWow64() override;
  std::u16string SearchExecutable(std::u16string_view name) override;

 private:
  [[noreturn]] void Fail(ErrorCode code);
  SystemErrors& errors_;
};

}  // namespace addkvqs::testing
