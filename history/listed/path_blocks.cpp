#include "history/listed/path_blocks.h"

#include <algorithm>

namespace addkvqs {

void PathBlocks::Add(std::u16string_view path) {
  if (blocks_.empty() || last_block_units_ - used_ < path.size()) {
    // The rest of the last block stays unused; its pages were never touched.
    // A path longer than a block has a block of its own size.
    last_block_units_ = std::max(kBlockUnits, path.size());
    blocks_.emplace_back(new char16_t[last_block_units_]);
    used_ = 0;
  }
  std::copy(path.begin(), path.end(), blocks_.back().get() + used_);
  spans_.PushBack(Span{blocks_.size() - 1, used_, path.size()});
  used_ += path.size();
}

}  // namespace addkvqs
