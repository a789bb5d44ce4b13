// The roles of the system the tool was built for.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace addkvqs {

// Owns one implementation of each role, which share what the system tells
// once at start.
class SystemPlatform {
 public:
  virtual ~SystemPlatform() = default;
  // The roles, good for as long as this object lives.
  virtual Platform Roles() = 0;
};

// Made once at program start, before anything is written. `argc` and `argv`
// are main's; a system that keeps the command line itself ignores them.
std::unique_ptr<SystemPlatform> MakeSystemPlatform(int argc, char** argv);

}  // namespace addkvqs
