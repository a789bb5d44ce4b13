// The candidate scan: lists the files of one directory whose names match a
// mask, keeping those that a filter does not drop.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/system_errors.h"

namespace addkvqs {

// The scan reads this many matching entries ahead of the one the filter is
// asked about.
constexpr std::size_t kScanLookAhead = 8;

// Answers true for an entry to leave out; called with the directory exactly
// as the scan was given it, and with the entry's slot among those read
// ahead (see EntryLookAhead).
using EntryFilter =
    std::function<bool(std::u16string_view directory, const DirectoryEntry&, std::size_t slot)>;

// Takes the joined path of each file the scan keeps, in order.
using KeepFile = std::function<void(std::u16string_view path)>;
// Told of each entry the filter will be asked about, in the same order and
// at most kScanLookAhead entries before, so that the filter can fetch what
// its answers need while the entries before are answered. Each entry read
// ahead has a slot below kScanLookAhead, taken in turn (0, 1, ... and from
// 0 again); the filter is asked about the entry with the same slot, and no
// other entry takes that slot before then, so a filter can keep what it
// fetched for an entry under its slot.
using EntryLookAhead =
    std::function<void(std::u16string_view directory, const DirectoryEntry&, std::size_t slot)>;

// Checks the directory and the mask, then hands the matching files of the
// top level of the directory to `keep` in enumeration order. Raises the
// check errors; an enumeration that cannot start keeps nothing. The
// listing is read a few entries ahead of the filter.
void ScanMatchingFiles(FileSystem& files, SystemErrors& errors, std::u16string_view directory,
                       std::u16string_view mask, const EntryFilter& filter, const KeepFile& keep,
                       const EntryLookAhead& look_ahead = {});

}  // namespace addkvqs
