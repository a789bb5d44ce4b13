// The in-memory error codes of the tests: what each code means and the
// text the system has for it, as a test sets them. The other doubles take
// the texts of their failures from it.
#pragma once

#include <map>
#include <string>

#include "platform/system_errors.h"

namespace addkvqs::testing {

class FakeSystemErrors : public SystemErrors {
 public:
  // --- What a test sets up -------------------------------------------------
  // What the error codes mean; every other code is kOther.
  std::map<ErrorCode, FailureKind> failure_kinds = {{2, FailureKind::kFileNotFound},
                                                    {5, FailureKind::kAccessDenied}};
  // The texts of the codes; every other code has none.
  std::map<ErrorCode, std::u16string> error_texts;

  // --- SystemErrors --------------------------------------------------------
  std::u16string ErrorText(ErrorCode code) override;
  FailureKind Classify(ErrorCode code) const override;
};

}  // namespace addkvqs::testing
