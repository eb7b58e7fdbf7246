// The bounds test and texel address rule that every read inlines: the
// scalar form on one coordinate, and the lane form that the per-work-item
// structure-of-arrays reads apply to N coordinates at once.
#pragma once

#include <immintrin.h>

#include "frame/descriptor.h"
#include "frame/register_constants.h"

namespace tk {

// The out-of-bounds test over a box of coordinates, low to high lane by
// lane: the 16-bit lane mask with bits 4i..4i+3 set when low[i] < 0 or
// high[i] >= size[i]. The upper test is min(high, size) == size, kept in
// that form (one compare, no inversion, so boundsMask applies to the mask
// as it is); the lower one is the sign of low. No branch. With low = high =
// a coordinate this is the test of one texel.
TK_INLINE uint32_t outside_lanes(__m128i low, __m128i high, const ImageDescriptor* image) {
  const __m128i size = _mm_load_si128(reinterpret_cast<const __m128i*>(&image->size));
  const __m128i above = _mm_cmpeq_epi32(opaque(_mm_min_epi32(high, size)), size);
  return uint32_t(_mm_movemask_epi8(_mm_or_si128(_mm_srai_epi32(low, 31), above)));
}

// Lane mask of the out-of-bounds test, ANDed with boundsMask (only its low
// 16 bits take part). Zero means inside.
TK_INLINE uint32_t out_of_bounds_mask(int4 coord, const ImageDescriptor* image) {
  return outside_lanes(__m128i(coord), __m128i(coord), image) & image->boundsMask;
}

// Whether some lane boundsMask selects is outside anywhere in the box.
TK_INLINE bool box_outside(__m128i low, __m128i high, const ImageDescriptor* image) {
  return (outside_lanes(low, high, image) & image->boundsMask) != 0;
}

// The test a CLAMP read branches on.
TK_INLINE bool is_out_of_bounds(int4 coord, const ImageDescriptor* image) {
  return box_outside(__m128i(coord), __m128i(coord), image);
}

// The same test, per lane, on the coordinates (x_i, y_i, 0, 0) of N
// work-items: -1 where work-item i is inside, 0 where the test fires. A lane
// is outside on an axis when it is below 0 or at least that axis' size, and
// an axis counts when any of its four boundsMask bits is set; the formed z
// and w coordinates 0 are outside when their size is not positive.
// Internal linkage, like the group reads' own helpers: an inline function
// with external linkage is scheduled differently there.
template <int N>
static inline Vec<int32_t, N> inside_lanes(const ImageDescriptor* image, Vec<int32_t, N> x, Vec<int32_t, N> y) {
  using IntV = Vec<int32_t, N>;
  uint32_t tested = image->boundsMask;
  auto axis = [tested](int nibble) { return IntV(-int32_t((tested >> (4 * nibble) & 0xF) != 0)); };
  int32_t zw_out = ((tested & 0x0F00) != 0 & image->size.z <= 0) | ((tested & 0xF000) != 0 & image->size.w <= 0);
  IntV x_out = (x < 0) | (x >= image->size.x), y_out = (y < 0) | (y >= image->size.y);
  return ~((x_out & axis(0)) | (y_out & axis(1)) | IntV(-int32_t(zw_out)));
}

// base plus a texel offset, a sum of coordinate-pitch products in 32-bit
// wrap-around arithmetic. In the 32-bit address space the address wraps
// with it; on x86-64 the offset is signed, so that a negative coordinate
// addresses below base there too.
TK_INLINE const unsigned char* offset_address(const void* base, uint32_t offset) {
#if defined(__x86_64__)
  return static_cast<const unsigned char*>(base) + int32_t(offset);
#else
  return reinterpret_cast<const unsigned char*>(uintptr_t(base) + offset);
#endif
}

// base + x*pitch.x + y*pitch.y + z*pitch.z in 32-bit wrap-around arithmetic;
// lane w of coord and pitch plays no part.
TK_INLINE const unsigned char* texel_address(int4 coord, const ImageDescriptor* image, const void* base) {
  __m128i pitch = _mm_load_si128(reinterpret_cast<const __m128i*>(&image->pitch));
  uint4 p = uint4(_mm_mullo_epi32(__m128i(coord), pitch));
#if defined(__x86_64__)
  return offset_address(base, p.x + p.y + p.z);
#else
  return reinterpret_cast<const unsigned char*>(uintptr_t(base) + p.x + p.y + p.z);
#endif
}

}  // namespace tk
