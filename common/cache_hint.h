// A hint to the processor to bring memory into its cache ahead of a read,
// where the compiler has a way to say so; elsewhere it does nothing.
#pragma once

namespace addkvqs {

inline void PrefetchForReading(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  static_cast<void>(address);
#endif
}

}  // namespace addkvqs
