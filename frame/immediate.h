// Vector constants built from immediates.
//
// In 32-bit position-independent code a constant-pool load first needs the
// PC (call/pop/add) and a general register to hold it; an immediate moved into
// a vector register needs neither. The empty asm hides the value from the
// optimizer, which would otherwise fold it back into a constant-pool load.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "frame/vectors.h"

namespace tk {

// Every lane holds the 32-bit pattern `pattern`.
TK_INLINE __m128i splat_immediate(uint32_t pattern) {
  asm("" : "+r"(pattern));
  return _mm_set1_epi32(int(pattern));
}

// Every lane holds `value`.
TK_INLINE float4 splat_immediate(float value) {
  uint32_t pattern;
  std::memcpy(&pattern, &value, sizeof pattern);
  return float4(_mm_castsi128_ps(splat_immediate(pattern)));
}

}  // namespace tk
