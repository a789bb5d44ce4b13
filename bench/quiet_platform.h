// The system's platform with a console that swallows what it is given, so
// that a benchmark of the filter measures the filter and not the terminal.
#pragma once

#include <memory>

#include "tests/support/forwarding_platform.h"

namespace addkvqs::bench {

// A file: the console buffers as it does when redirected, and swallows
// what it is given.
class QuietPlatform : public testing::ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;
  StreamKind QueryStream(StdStream) override { return StreamKind::kOther; }
  void WriteStream(StdStream, std::string_view) override {}
};

}  // namespace addkvqs::bench
