// Constants built in registers from immediates instead of loaded from a
// constant pool: 32-bit position-independent code would otherwise read the
// program counter (call/pop) and load each constant through it.
#pragma once

#include <immintrin.h>

#include "frame/vectors.h"

namespace tk {

// Bits in a general register. The empty asm hides the value from the
// optimizer, which would otherwise fold it back into a memory constant.
template <uint32_t Bits>
TK_INLINE uint32_t opaque_bits() {
  uint32_t v = Bits;
  __asm__("" : "+r"(v));
  return v;
}

// Bits in lane 0, the other lanes zero (mov imm32 + vmovd).
template <uint32_t Bits>
TK_INLINE __m128i low_lane_bits() { return _mm_cvtsi32_si128(int(opaque_bits<Bits>())); }

// Bits in all four lanes (mov imm32 + vmovd + vpbroadcastd).
template <uint32_t Bits>
TK_INLINE __m128i splat_bits() { return _mm_broadcastd_epi32(low_lane_bits<Bits>()); }

}  // namespace tk
