/*
 * Probes and searches are recorded first, then fail or answer from the members a test set;
 * failures take their text from the SystemErrors passed in.
 */
#include "tests/support/fake_process.h"

#include <stdexcept>

#include "common/error_messages.h"

namespace addkvqs::testing {

FakeProcess::FakeProcess(SystemErrors& errors) : errors_(errors) {}

void FakeProcess::Fail(ErrorCode code) {
  throw MakeOSError(code, errors_.ErrorText(code));
}

bool FakeProcess::IsWow64() {
  ++wow64_queries;
  if (wow64_error != 0) Fail(wow64_error);
  return wow64;
}

std::u16string FakeProcess::SearchExecutable(std::u16string_view name) {
  searched_names.emplace_back(name);
  // Wins over search_error when both are set.
  if (search_throws_foreign) throw std::runtime_error("not of the family");
  if (search_error != 0) Fail(search_error);
  // An unknown name yields an empty string, not a failure.
  const auto found = executables.find(std::u16string(name));
  return found == executables.end() ? std::u16string() : found->second;
}

}  // namespace addkvqs::testing
