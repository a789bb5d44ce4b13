// A growing text of UTF-16 code units, kept as a GrowingArray of them.
#pragma once

#include <cstddef>
#include <string_view>

#include "history/text/growing_array.h"

namespace addkvqs {

class UnitText {
 public:
  void Append(std::u16string_view units) { units_.Append(units.data(), units.size()); }
  // As GrowingArray::ReserveMore.
  void ReserveMore(std::size_t more) { units_.ReserveMore(more); }
  void Clear() { units_.Clear(); }
  std::size_t Size() const { return units_.Size(); }
  std::u16string_view View() const { return std::u16string_view(units_.Data(), units_.Size()); }

 private:
  GrowingArray<char16_t> units_;
};

}  // namespace addkvqs
