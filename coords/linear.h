// Linear coordinate translation: the two corners bracketing a sample point on
// every axis and the weight of the upper one, for each addressing mode.
#pragma once

#include <immintrin.h>

#include "coords/coord_math.h"

namespace tk {

// The coordinate in texel units before the half-texel offset; normalized
// coordinates are scaled by sizeF as Unnormalize does.
template <Address M, bool Normalized>
inline float4 scaled_coordinate(float4 coord, const ImageDescriptor* image) {
  if constexpr (M == Address::REPEAT) {
    return unnormalize(frac4(coord), image);
  } else if constexpr (M == Address::MIRRORED_REPEAT) {
    // Distance to the nearest even integer: |coord - 2*rint(coord/2)|, the
    // subtraction fused with the doubling into a single rounding, exact for
    // every coord (the weights are its fraction). The nearest translation's
    // form differs; coords/nearest.h says why there are two.
    __m128 r = _mm_round_ps(_mm_mul_ps(__m128(coord), _mm_set1_ps(0.5f)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m128 d = _mm_fnmadd_ps(r, _mm_set1_ps(2.0f), __m128(coord));
    __m128 s = _mm_and_ps(d, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    return unnormalize(float4(s), image);
  } else {
    return texel_units<Normalized>(coord, image);
  }
}

// Writes the lower corner to out0, then the upper corner to out1 (aligned
// 16-byte stores), and returns the weights. Lane w gets no half-texel offset
// and its upper corner equals its lower one. The weights are taken before
// the mode's corner rule and are never adjusted by it.
template <Address M, bool Normalized>
inline float4 translate_linear(float4 coord, const ImageDescriptor* image, int4* out0, int4* out1) {
  const float4 offset = {-0.5f, -0.5f, -0.5f, -0.0f};
  const int4 step = {1, 1, 1, 0};
  float4 c = scaled_coordinate<M, Normalized>(coord, image) + offset;
  float4 f = floor4(c);
  int4 i0 = convert4(f);  // NaN and out-of-range give INT_MIN
  int4 i1 = i0 + step;
  float4 weights = c - f;
  __m128i lo = __m128i(i0), hi = __m128i(i1);
  if constexpr (M == Address::CLAMP_TO_EDGE) {
    __m128i max_coord = _mm_load_si128(reinterpret_cast<const __m128i*>(&image->maxCoord));
    lo = _mm_max_epi32(_mm_min_epi32(lo, max_coord), _mm_setzero_si128());
    hi = _mm_max_epi32(_mm_min_epi32(hi, max_coord), _mm_setzero_si128());
  } else if constexpr (M == Address::REPEAT) {
    // One step of the whole size brings a corner back into the image; the
    // upper test is against size - 1 in x, y, z and against size in w.
    __m128i size = _mm_load_si128(reinterpret_cast<const __m128i*>(&image->size));
    __m128i upper_limit = _mm_sub_epi32(size, __m128i(step));
    lo = _mm_add_epi32(lo, _mm_and_si128(_mm_cmpgt_epi32(_mm_setzero_si128(), lo), size));
    hi = _mm_sub_epi32(hi, _mm_and_si128(_mm_cmpgt_epi32(hi, upper_limit), size));
  } else if constexpr (M == Address::MIRRORED_REPEAT) {
    __m128i max_coord = _mm_load_si128(reinterpret_cast<const __m128i*>(&image->maxCoord));
    lo = _mm_max_epi32(lo, _mm_setzero_si128());
    hi = _mm_min_epi32(hi, max_coord);
  }
  _mm_store_si128(reinterpret_cast<__m128i*>(out0), lo);
  _mm_store_si128(reinterpret_cast<__m128i*>(out1), hi);
  return weights;
}

}  // namespace tk
