// An ordered list of paths laid end to end in one text, so that a list of
// many paths holds two blocks instead of one object a path.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "history/unit_text.h"

namespace addkvqs {

class PathList {
 public:
  void Append(std::u16string_view path) {
    text_.Append(path);
    ends_.push_back(text_.Size());
  }
  std::size_t Size() const { return ends_.size(); }
  bool Empty() const { return ends_.empty(); }
  // The code units of every path together.
  std::size_t TextSize() const { return text_.Size(); }
  std::u16string_view operator[](std::size_t index) const {
    const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
    return text_.View().substr(begin, ends_[index] - begin);
  }
  std::vector<std::u16string> ToVector() const {
    std::vector<std::u16string> paths;
    for (std::size_t i = 0; i < Size(); ++i) paths.emplace_back((*this)[i]);
    return paths;
  }

 private:
  UnitText text_;
  std::vector<std::size_t> ends_;
};

}  // namespace addkvqs
