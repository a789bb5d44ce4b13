// The program entry: one run from choosing the target directory to the
// summary or error line.
#pragma once

#include <string>

#include "app/console.h"
#include "platform/platform.h"

namespace addkvqs {

// The target directory: the first argument, else the host program's
// directory, else the current directory. A directory that is relative, or
// that expansion would change, is made absolute against the current
// directory, so that it is looked at once and its entries match next time.
std::u16string ChooseTargetDirectory(Process& process, FileSystem& files);

// Runs the tool and answers the exit status. A failure of the error family
// is reported on the console's error stream and gives 0; any other failure,
// and a failure to write the error line, escapes.
int RunAddKvqs(const Platform& platform, Console& console);

}  // namespace addkvqs
