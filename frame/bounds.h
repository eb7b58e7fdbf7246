// The bounds test and texel address rule that every scalar read inlines.
#pragma once

#include <immintrin.h>

#include "frame/descriptor.h"

namespace tk {

// Lane mask of the out-of-bounds test, ANDed with boundsMask: bits 4i..4i+3
// are set when lane i is below 0 or at least size[i]. Zero means inside.
// One clamp to [-1, size] and two compares find the outside lanes; the
// byte-wise sign mask turns them into the 16-bit lane mask, with no branch.
TK_INLINE uint32_t out_of_bounds_mask(int4 coord, const ImageDescriptor* image) {
  __m128i size = _mm_load_si128(reinterpret_cast<const __m128i*>(&image->size));
  __m128i minus_one = _mm_set1_epi32(-1);
  __m128i c = _mm_min_epi32(_mm_max_epi32(__m128i(coord), minus_one), size);
  __m128i outside = _mm_or_si128(_mm_cmpeq_epi32(c, minus_one), _mm_cmpeq_epi32(c, size));
  return uint32_t(_mm_movemask_epi8(outside)) & image->boundsMask;
}

// base + x*pitch.x + y*pitch.y + z*pitch.z in 32-bit wrap-around arithmetic;
// lane w of coord and pitch plays no part.
TK_INLINE const unsigned char* texel_address(int4 coord, const ImageDescriptor* image, const void* base) {
  __m128i pitch = _mm_load_si128(reinterpret_cast<const __m128i*>(&image->pitch));
  uint4 p = uint4(_mm_mullo_epi32(__m128i(coord), pitch));
  return reinterpret_cast<const unsigned char*>(uintptr_t(base) + p.x + p.y + p.z);
}

}  // namespace tk
