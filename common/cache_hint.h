// A hint to the processor to bring memory into its cache ahead of a read.
// Where the target has no such instruction (32-bit x86 without SSE), the
// compiler emits none.
#pragma once

namespace addkvqs {

inline void PrefetchForReading(const void* address) {
  __builtin_prefetch(address);
}

}  // namespace addkvqs
