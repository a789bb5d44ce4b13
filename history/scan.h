// The candidate scan: lists the files of one directory whose names match a
// mask, keeping those that a filter does not drop.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "history/path_list.h"
#include "platform/platform.h"

namespace addkvqs {

// Answers true for an entry to leave out; called with the directory exactly
// as the scan was given it.
using EntryFilter = std::function<bool(std::u16string_view directory, const DirectoryEntry&)>;

// Checks the directory and the mask, then lists the top level of the
// directory in enumeration order. Raises the check errors; an enumeration
// that cannot start gives the empty list.
PathList ListMatchingFiles(Platform& platform, std::u16string_view directory,
                           std::u16string_view mask, const EntryFilter& filter);

}  // namespace addkvqs
