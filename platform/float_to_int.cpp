// The five float-to-integer conversions, branch-free on 4-lane vectors.
#include "platform/float_to_int.h"

#include <immintrin.h>

namespace {

// Round to an integral float, nearest even, independent of MXCSR; then
// truncating conversion is exact for every in-range lane.
__m128 round_even(tk_float4 v) { return _mm_round_ps(__m128(v), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }

__m128i to_i32_nosat(tk_float4 v) { return _mm_cvttps_epi32(round_even(v)); }

__m128i to_i32_sat(tk_float4 v) {
  __m128 r = round_even(v);
  __m128i i = _mm_cvttps_epi32(r);  // out of range or NaN: 0x80000000
  __m128 positive_overflow = _mm_cmpge_ps(r, _mm_set1_ps(2147483648.0f));
  i = _mm_xor_si128(i, _mm_castps_si128(positive_overflow));  // 0x80000000 -> 0x7FFFFFFF
  return _mm_and_si128(i, _mm_castps_si128(_mm_cmpord_ps(r, r)));
}

__m128i to_u32_sat(tk_float4 v) {
  const __m128 two31 = _mm_set1_ps(2147483648.0f);
  __m128 r = _mm_max_ps(round_even(v), _mm_setzero_ps());  // negative, -0 and NaN: +0
  __m128 high = _mm_cmpge_ps(r, two31);
  __m128i i = _mm_cvttps_epi32(_mm_sub_ps(r, _mm_and_ps(high, two31)));  // exact: r >= 2^31 is even
  i = _mm_xor_si128(i, _mm_and_si128(_mm_castps_si128(high), _mm_set1_epi32(int(0x80000000u))));
  return _mm_or_si128(i, _mm_castps_si128(_mm_cmpge_ps(r, _mm_set1_ps(4294967296.0f))));
}

}  // namespace

extern "C" {

int32_t __ocl_tavu_s9_cvtfptoi32rtesatf1(tk_float4 v) { return _mm_cvtsi128_si32(to_i32_sat(v)); }
tk_int4 __ocl_tavu_s9_cvtfptoi32rtesatf4(tk_float4 v) { return tk_int4(to_i32_sat(v)); }
int32_t __ocl_tavu_s9_cvtfptoi32rtenosatf1(tk_float4 v) { return _mm_cvtsi128_si32(to_i32_nosat(v)); }
tk_int4 __ocl_tavu_s9_cvtfptoi32rtenosatf4(tk_float4 v) { return tk_int4(to_i32_nosat(v)); }
uint32_t __ocl_tavu_s9_cvtfptou32rtesatf1(tk_float4 v) { return uint32_t(_mm_cvtsi128_si32(to_u32_sat(v))); }

}
