// Picks the first argument out of the command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace addkvqs {

// The second token of a raw command line, by the rules under which a pair of
// double quotes alone is no argument and a backslash escapes nothing.
std::u16string FirstArgumentOfCommandLine(std::u16string_view command_line);

// The first argument, from the raw command line where there is one, else the
// first non-empty argument after the program's name.
std::u16string FirstArgument(const CommandLineArguments& arguments);

}  // namespace addkvqs
