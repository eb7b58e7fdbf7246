// The bounds test and texel address rule that every scalar read inlines.
#pragma once

#include <immintrin.h>

#include "frame/descriptor.h"

namespace tk {

// Lane mask of the out-of-bounds test, ANDed with boundsMask: bits 4i..4i+3
// are set when lane i is below 0 or at least size[i]. Zero means inside.
// A lane is inside when size > coord and its sign is clear: one compare, one
// arithmetic shift and one and-not give the inside lanes, the byte-wise sign
// mask turns them into the 16-bit mask, and flipping its 16 bits gives the
// outside lanes. No branch, and only the low 16 bits of boundsMask take part.
TK_INLINE uint32_t inside_lanes_mask(int4 coord, const ImageDescriptor* image) {
  __m128i size = _mm_load_si128(reinterpret_cast<const __m128i*>(&image->size));
  __m128i below_size = _mm_cmpgt_epi32(size, __m128i(coord));
  __m128i inside = _mm_andnot_si128(_mm_srai_epi32(__m128i(coord), 31), below_size);
  return uint32_t(_mm_movemask_epi8(inside));
}

TK_INLINE uint32_t out_of_bounds_mask(int4 coord, const ImageDescriptor* image) {
  return (inside_lanes_mask(coord, image) ^ 0xFFFFu) & image->boundsMask;
}

// The test as a CLAMP read branches on it: one and-not with boundsMask and a
// 16-bit test.
TK_INLINE bool is_out_of_bounds(int4 coord, const ImageDescriptor* image) {
  return uint16_t(~inside_lanes_mask(coord, image) & image->boundsMask) != 0;
}

// base + x*pitch.x + y*pitch.y + z*pitch.z in 32-bit wrap-around arithmetic;
// lane w of coord and pitch plays no part.
TK_INLINE const unsigned char* texel_address(int4 coord, const ImageDescriptor* image, const void* base) {
  __m128i pitch = _mm_load_si128(reinterpret_cast<const __m128i*>(&image->pitch));
  uint4 p = uint4(_mm_mullo_epi32(__m128i(coord), pitch));
  return reinterpret_cast<const unsigned char*>(uintptr_t(base) + p.x + p.y + p.z);
}

}  // namespace tk
