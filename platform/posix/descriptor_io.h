// Whole reads and writes on a descriptor, through the system-call table,
// going on after interruptions and partial transfers.
#pragma once

#include <cstddef>
#include <string_view>

namespace addkvqs::posix {

// Reads until `count` bytes came or the file ended; answers how many came.
// Raises EOSError for a failed read.
std::size_t ReadFully(int descriptor, char* into, std::size_t count);

// Writes all of `bytes`, waiting where a non-blocking descriptor takes no
// more for now; raises EOSError for a failed write, and EIO for one that
// puts out nothing.
void WriteFully(int descriptor, std::string_view bytes);

}  // namespace addkvqs::posix
