// What the system's error codes mean: the text the system has for one, and
// the failures the tool tells apart. The file messages, the scan and the
// console all ask it.
#pragma once

#include <string>

#include "common/errors.h"

namespace addkvqs {

// The failures the tool tells apart, whatever the system's numbers for them.
enum class FailureKind { kFileNotFound, kAccessDenied, kOther };

class SystemErrors {
 public:
  virtual ~SystemErrors() = default;

  // The system's message text for an error code, untrimmed; empty when the
  // system has none.
  virtual std::u16string ErrorText(ErrorCode code) = 0;
  // What a failed call's error code means to the tool.
  virtual FailureKind Classify(ErrorCode code) const = 0;
};

}  // namespace addkvqs
