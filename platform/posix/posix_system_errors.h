// What errno values mean on POSIX systems.
#pragma once

#include "platform/system_errors.h"

namespace addkvqs::posix {

class PosixSystemErrors final : public SystemErrors {
 public:
  std::u16string ErrorText(ErrorCode code) override;
  FailureKind Classify(ErrorCode code) const override;
};

}  // namespace addkvqs::posix
