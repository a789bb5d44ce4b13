// What only the POSIX tests make in their scratch directories: links,
// fifos, and renames done behind the tool's back.
#pragma once

#include <string>

#include "tests/fault/files.h"

namespace addkvqs::fault {

void MakeSymlink(const std::string& target, const std::string& path);
void MakeHardLink(const std::string& existing, const std::string& path);
void MakeFifo(const std::string& path);
void Rename(const std::string& from, const std::string& to);

}  // namespace addkvqs::fault
