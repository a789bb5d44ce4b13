// For a caller that takes a failed platform call as an answer.
#pragma once

#include "common/errors.h"

namespace addkvqs {

// Runs `call`, which holds the platform calls and keeps what they give, and
// tells whether it went through. Only a failed system call is such an
// answer; every other error goes on up.
template <typename Call>
bool Succeeds(Call&& call) {
  try {
    call();
    return true;
  } catch (const EOSError&) {
    return false;
  }
}

}  // namespace addkvqs
