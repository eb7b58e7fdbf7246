// Linear to sRGB codes for image writes.
//
// The code of a colour channel is the code whose decoded value (its entry of
// the decoding table) is nearest to the channel clamped to [0, 1], NaN to 0.
// The decision points are the midpoints m[k] = (lut[k] + lut[k+1]) * 0.5 in
// single precision; a channel exactly at a midpoint takes the even code.
// Every table entry lies strictly between its two midpoints, so writing the
// value a read returned stores the same code again.
//
// Branch-free in two steps:
//  1. a candidate by the transfer function, 12.92 c for c <= 0.0031308 and
//     1.055 c^(1/2.4) - 0.055 above, times 255, rounded. The power is
//     2^(log2(c) / 2.4) by short polynomials, within 0.03 of a code of the
//     exact curve;
//  2. a correction of one code up or down by comparing c with the midpoints
//     on either side of the candidate. The nearest entry is never more than
//     one code from the curve's value, so one step reaches it.
// The result equals the curve rounded to nearest even except within a small
// fraction of a code (under 0.01) of each rounding threshold, where the
// table decides.
#pragma once

#include <immintrin.h>

#include "frame/srgb_lut.h"

namespace tk {

// log2 of normal positive c: exponent plus a quartic in the mantissa - 1.
inline __m128 log2_approx(__m128 c) {
  __m128i b = _mm_castps_si128(c);
  __m128 e = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_srli_epi32(b, 23), _mm_set1_epi32(127)));
  __m128 t = _mm_sub_ps(_mm_castsi128_ps(_mm_or_si128(_mm_and_si128(b, _mm_set1_epi32(0x007FFFFF)),
                                                      _mm_set1_epi32(0x3F800000))),
                        _mm_set1_ps(1.0f));
  __m128 p = _mm_fmadd_ps(_mm_set1_ps(-0.0828607f), t, _mm_set1_ps(0.3218797f));
  p = _mm_fmadd_ps(p, t, _mm_set1_ps(-0.6777433f));
  p = _mm_fmadd_ps(p, t, _mm_set1_ps(1.4386380f));
  return _mm_fmadd_ps(p, t, e);
}

// 2^y: integer part into the exponent, a cubic for the fraction.
inline __m128 exp2_approx(__m128 y) {
  __m128 n = _mm_floor_ps(y);
  __m128 f = _mm_sub_ps(y, n);
  __m128 p = _mm_fmadd_ps(_mm_set1_ps(0.0781412f), f, _mm_set1_ps(0.2261693f));
  p = _mm_fmadd_ps(p, f, _mm_set1_ps(0.6955641f));
  p = _mm_fmadd_ps(p, f, _mm_set1_ps(1.0f));
  __m128i scale = _mm_slli_epi32(_mm_cvtps_epi32(n), 23);
  return _mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(p), scale));
}

// sRGB codes of the four lanes, as 32-bit integers in [0, 255].
inline __m128i srgb_codes(__m128 colour) {
  __m128 c = _mm_min_ps(_mm_max_ps(colour, _mm_setzero_ps()), _mm_set1_ps(1.0f));  // NaN and -0 to +0

  __m128 curve = _mm_fmsub_ps(_mm_set1_ps(1.055f), exp2_approx(_mm_mul_ps(log2_approx(c), _mm_set1_ps(1.0f / 2.4f))),
                              _mm_set1_ps(0.055f));
  __m128 linear = _mm_mul_ps(c, _mm_set1_ps(12.92f));
  __m128 s = _mm_blendv_ps(curve, linear, _mm_cmple_ps(c, _mm_set1_ps(0.0031308f)));
  __m128i k = _mm_cvtps_epi32(_mm_mul_ps(s, _mm_set1_ps(255.0f)));
  k = _mm_min_epi32(_mm_max_epi32(k, _mm_setzero_si128()), _mm_set1_epi32(255));

  const __m128i one = _mm_set1_epi32(1);
  __m128 at = _mm_i32gather_ps(tk_srgb_lut, k, 4);
  __m128 below = _mm_i32gather_ps(tk_srgb_lut, _mm_max_epi32(_mm_sub_epi32(k, one), _mm_setzero_si128()), 4);
  __m128 above = _mm_i32gather_ps(tk_srgb_lut, _mm_min_epi32(_mm_add_epi32(k, one), _mm_set1_epi32(255)), 4);
  __m128 mid_below = _mm_mul_ps(_mm_add_ps(below, at), _mm_set1_ps(0.5f));
  __m128 mid_above = _mm_mul_ps(_mm_add_ps(at, above), _mm_set1_ps(0.5f));

  // At a midpoint tie the even code wins: up from an odd k, down to k - 1 from an odd k.
  __m128 odd = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(k, one), one));
  __m128 up = _mm_or_ps(_mm_cmpgt_ps(c, mid_above), _mm_and_ps(_mm_cmpeq_ps(c, mid_above), odd));
  __m128 down = _mm_or_ps(_mm_cmplt_ps(c, mid_below), _mm_and_ps(_mm_cmpeq_ps(c, mid_below), odd));
  k = _mm_add_epi32(_mm_sub_epi32(k, _mm_castps_si128(up)), _mm_castps_si128(down));  // masks are -1
  return _mm_min_epi32(k, _mm_set1_epi32(255));  // c = 1.0 equals the top entry and would step past 255
}

}  // namespace tk
