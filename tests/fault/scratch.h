// What only the POSIX tests make in their scratch directories: links,
// fifos, and renames and writes done behind the tool's back.
#pragma once

#include <string>
#include <string_view>

#include "tests/fault/files.h"

namespace addkvqs::fault {

void MakeSymlink(const std::string& target, const std::string& path);
void MakeHardLink(const std::string& existing, const std::string& path);
void MakeFifo(const std::string& path);
void Rename(const std::string& from, const std::string& to);
// Writes `bytes` at the end of the file, in place, as a program appending to it does.
void AppendBytes(const std::string& path, std::string_view bytes);

}  // namespace addkvqs::fault
