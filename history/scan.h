// The candidate scan: lists the files of one directory whose names match a
// mask, keeping those that a filter does not drop.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace addkvqs {

// Answers true for an entry to leave out; called with the directory exactly
// as the scan was given it.
using EntryFilter = std::function<bool(std::u16string_view directory, const DirectoryEntry&)>;

// Takes the joined path of each file the scan keeps, in order.
using KeepFile = std::function<void(std::u16string_view path)>;
// Told of each entry the filter will be asked about, in the same order and
// at most kScanLookAhead entries before, so that the filter can fetch what
// its answers need while the entries before are answered.
using EntryLookAhead = std::function<void(std::u16string_view directory, const DirectoryEntry&)>;
constexpr std::size_t kScanLookAhead = 8;

// Checks the directory and the mask, then hands the matching files of the
// top level of the directory to `keep` in enumeration order. Raises the
// check errors; an enumeration that cannot start keeps nothing. The
// listing is read a few entries ahead of the filter.
void ScanMatchingFiles(Platform& platform, std::u16string_view directory, std::u16string_view mask,
                       const EntryFilter& filter, const KeepFile& keep,
                       const EntryLookAhead& look_ahead = {});

}  // namespace addkvqs
