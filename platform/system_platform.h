// The platform of the system the tool was built for.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace addkvqs {

// Made once at program start, before anything is written. `argc` and `argv`
// are main's; a system that keeps the command line itself ignores them.
std::unique_ptr<Platform> MakeSystemPlatform(int argc, char** argv);

}  // namespace addkvqs
