// The code page numbers the tool names, as the system numbers them: the
// platform layer converts with them and the history file format picks them.
#pragma once

#include <cstdint>

namespace addkvqs {

inline constexpr std::uint32_t kCodePageUtf8 = 65001;
inline constexpr std::uint32_t kCodePageUtf16LE = 1200;
inline constexpr std::uint32_t kCodePageUtf16BE = 1201;

}  // namespace addkvqs
