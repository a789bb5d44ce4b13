#include "history/path_blocks.h"

#include <algorithm>
#include <stdexcept>

namespace addkvqs {

void PathBlocks::Add(std::u16string_view path) {
  if (path.size() > kBlockUnits) throw std::length_error("path longer than a block");
  if (blocks_.empty() || kBlockUnits - used_ < path.size()) {
    // The rest of the last block stays unused; its pages were never touched.
    blocks_.emplace_back(new char16_t[kBlockUnits]);
    used_ = 0;
  }
  std::copy(path.begin(), path.end(), blocks_.back().get() + used_);
  spans_.PushBack(Span{blocks_.size() - 1, used_, path.size()});
  used_ += path.size();
}

}  // namespace addkvqs
