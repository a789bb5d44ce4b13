/*
 * Both lookups read the maps at each call and fall back for an unlisted code: kOther as its kind,
 * an empty string as its text.
 */
#include "tests/support/fake_system_errors.h"

namespace addkvqs::testing {

FailureKind FakeSystemErrors::Classify(ErrorCode code) const {
  const auto found = failure_kinds.find(code);
  return found == failure_kinds.end() ? FailureKind::kOther : found->second;
}

std::u16string FakeSystemErrors::ErrorText(ErrorCode code) {
  const auto text = error_texts.find(code);
  return text == error_texts.end() ? std::u16string() : text->second;
}

}  // namespace addkvqs::testing
