// What a key of the already-listed index names. Most entry paths are in
// full form already, and their key is the line itself, by where it begins
// in the loaded text: the listed path is that line's path lower-cased, and
// the look-ahead can fetch the line's text straight from the key. Any
// other entry path is expanded once and kept, and its key is its number
// among the expanded paths. Both kinds fit the index's 32-bit key: a
// history file is under 2 GiB, so a line begins below 2^31, and the
// expanded paths are numbered from 2^31 on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace addkvqs {

class ListedKey {
 public:
  // At most this many expanded paths have a key; below it, no key is the
  // index's own "no key".
  static constexpr std::size_t kMostExpandedPaths = UINT32_MAX - (std::uint32_t{1} << 31);

  static ListedKey LineAt(std::uint32_t begin) { return ListedKey(begin); }
  static ListedKey ExpandedPath(std::uint32_t number) { return ListedKey(kExpandedTag | number); }
  // The key as the index holds it, and back.
  static ListedKey FromIndex(std::uint32_t stored) { return ListedKey(stored); }
  std::uint32_t ForIndex() const { return stored_; }

  bool IsLine() const { return (stored_ & kExpandedTag) == 0; }
  // Where the line begins in the loaded text's units; for a line key.
  std::uint32_t LineBegin() const { return stored_; }
  // The number of the expanded path; for any other key.
  std::uint32_t ExpandedNumber() const { return stored_ & ~kExpandedTag; }

 private:
  static constexpr std::uint32_t kExpandedTag = std::uint32_t{1} << 31;
  explicit ListedKey(std::uint32_t stored) : stored_(stored) {}
  std::uint32_t stored_;
};

}  // namespace addkvqs
