// A broken property stops the run with a line naming it; the abort makes
// the fuzzer keep the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace addkvqs::fuzz {

[[noreturn]] inline void PropertyBroken(const char* property, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, property);
  std::abort();
}

}  // namespace addkvqs::fuzz

#define ADDKVQS_FUZZ_REQUIRE(condition)                                                \
  do {                                                                                 \
    if (!(condition)) ::addkvqs::fuzz::PropertyBroken(#condition, __FILE__, __LINE__); \
  } while (false)
