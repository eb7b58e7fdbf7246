// Nearest coordinate translation: a float sampler coordinate to the integer
// coordinate of one texel, all four lanes at once and without branches.
#pragma once

#include <immintrin.h>

#include "coords/coord_math.h"

namespace tk {

inline int4 project_nearest(float4 v) { return convert4(floor4(v)); }

// max(min(c, maxCoord), 0): the upper limit first, then the lower, so a lane
// whose maxCoord is -1 (an axis the image lacks) gives 0.
inline int4 project_to_edge(int4 c, const ImageDescriptor* image) {
  __m128i max_coord = _mm_load_si128(reinterpret_cast<const __m128i*>(&image->maxCoord));
  return int4(_mm_max_epi32(_mm_min_epi32(__m128i(c), max_coord), _mm_setzero_si128()));
}

template <Address M>
struct Nearest;

template <>
struct Nearest<Address::NONE> {
  template <bool Normalized>
  static int4 translate(float4 s, const ImageDescriptor* image) {
    return project_nearest(texel_units<Normalized>(s, image));
  }
};

template <>
struct Nearest<Address::CLAMP_TO_EDGE> {
  template <bool Normalized>
  static int4 translate(float4 s, const ImageDescriptor* image) {
    return project_to_edge(project_nearest(texel_units<Normalized>(s, image)), image);
  }
};

// Wrap first (f = s - floor(s), in [0, 1]), then scale; a lane that lands
// on the size (f rounded up to 1.0) wraps to 0.
template <>
struct Nearest<Address::REPEAT> {
  template <bool Normalized>
  static int4 translate(float4 s, const ImageDescriptor* image) {
    static_assert(Normalized, "REPEAT exists for normalized coordinates only");
    __m128i i = __m128i(project_nearest(unnormalize(frac4(s), image)));
    __m128i max_coord = _mm_load_si128(reinterpret_cast<const __m128i*>(&image->maxCoord));
    return int4(_mm_andnot_si128(_mm_cmpgt_epi32(i, max_coord), i));
  }
};

// d = |s - m|, m the even integer nearest to s, found as 2 * rint(s / 2)
// with the halving and doubling done on the exponent field; d in [0, 1]
// runs up and back once per two image widths.
//
// The linear translation (coords/linear.h) finds the same distance another
// way, and the two must stay two. Linear weights are the fraction of d, so
// it needs d exact for every s: it halves by a multiplication and doubles
// inside one fused step. The exponent field form is not exact below
// |s| = 2^-101 (and on subnormals): rint then yields 0, whose doubled
// exponent is the smallest normal 2^-126, so d = 2^-126 - |s| in place of
// |s|. This translation only floors d * sizeF, which is 0 there either way
// for every image size, so its results equal the exact form's; taking that
// form here would change these entries' instructions, not their results.
template <>
struct Nearest<Address::MIRRORED_REPEAT> {
  template <bool Normalized>
  static int4 translate(float4 s, const ImageDescriptor* image) {
    static_assert(Normalized, "MIRRORED_REPEAT exists for normalized coordinates only");
    const __m128i exponent_one = _mm_set1_epi32(0x00800000);
    __m128 half = _mm_castsi128_ps(_mm_sub_epi32(_mm_castps_si128(__m128(s)), exponent_one));
    __m128 rounded = _mm_round_ps(half, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m128 m = _mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(rounded), exponent_one));
    m = _mm_andnot_ps(_mm_cmpeq_ps(__m128(s), _mm_setzero_ps()), m);  // s = +-0: m = +0
    __m128 d = _mm_sub_ps(m, __m128(s));
    d = _mm_and_ps(d, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    __m128i i = __m128i(project_nearest(unnormalize(float4(d), image)));
    __m128i max_coord = _mm_load_si128(reinterpret_cast<const __m128i*>(&image->maxCoord));
    return int4(_mm_min_epi32(i, max_coord));
  }
};

}  // namespace tk
