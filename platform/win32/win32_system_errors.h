// What the system's error codes mean on Windows.
#pragma once

#include "platform/system_errors.h"

namespace addkvqs::win32 {

class Win32SystemErrors final : public SystemErrors {
 public:
  std::u16string ErrorText(ErrorCode code) override;
  FailureKind Classify(ErrorCode code) const override;
};

}  // namespace addkvqs::win32
