// What an action raised, in the form of the tool's error line, for tests
// that compare failures as text.
#pragma once

#include <exception>
#include <string>

#include "common/errors.h"

namespace addkvqs::testing {

// The class name, ": " and the message.
inline std::u16string ErrorLineOf(const Exception& error) {
  return std::u16string(error.ClassName()) + u": " + error.Message();
}

// The error line of the error that `error` replaced, or empty when it
// replaced none.
inline std::u16string InnerErrorLineOf(const Exception& error) {
  if (!error.Inner()) return u"";
  try {
    std::rethrow_exception(error.Inner());
  } catch (const Exception& inner) {
    return ErrorLineOf(inner);
  } catch (...) {
    return u"(an error outside the family)";
  }
}

// Runs `action` and answers what it raised as an error line, or "none".
template <typename Action>
std::u16string Raised(Action action) {
  try {
    action();
  } catch (const Exception& error) {
    return ErrorLineOf(error);
  }
  return u"none";
}

}  // namespace addkvqs::testing
