// Texel encoding, written once for all formats.
//
// A colour is encoded in three steps:
//  1. move the lanes the format stores into memory order (BGRA swaps lanes 0
//     and 2, A brings lane 3 to lane 0);
//  2. convert all four lanes together by the channel data type, narrowing
//     them to the stored width, channel i in the i-th element of the register;
//  3. store exactly the texel's bytes with one store.
// Every step is straight-line vector code. The SNORM and DEPTH conversions
// call the platform's float-to-integer routines as ordinary external
// functions, so a runtime's own vector-math library can take their place.
#pragma once

#include <immintrin.h>

#include <cstring>

#include "codecs/srgb_encode.h"
#include "frame/format.h"
#include "frame/register_constants.h"
#include "platform/float_to_int.h"

namespace tk {

// ---- step 1: memory order -----------------------------------------------------

// Stored channel k takes the colour lane a read fills from it (LaneMap);
// channels the order does not store take nothing (-1).
template <Order O>
inline __m128i to_memory_order(__m128i colour) {
  int4 v = bit_cast<int4>(colour);
  return bit_cast<__m128i>(__builtin_shufflevector(v, v, colour_lane_of<O>(0), colour_lane_of<O>(1),
                                               colour_lane_of<O>(2), colour_lane_of<O>(3)));
}

// ---- step 2: conversions ------------------------------------------------------

// value * scale, then min with scale (minps yields its second operand for a
// NaN product, so NaN gives scale), then max with low, then conversion under
// the current rounding mode (nearest even by default).
inline int4 cvt_to_norm(float4 value, float4 scale, float4 low) {
  __m128 v = _mm_mul_ps(__m128(value), __m128(scale));
  v = _mm_min_ps(v, __m128(scale));
  v = _mm_max_ps(v, __m128(low));
  return int4(_mm_cvtps_epi32(v));
}

// cvt_to_norm with scale S and low 0.0 as the UNORM stores need it, with the
// scale built from an immediate. The maximum with 0.0 is left out: the
// unsigned saturation of the narrowing that follows maps every negative
// integer (the conversion's overflow value included) to 0, as the maximum
// would, under every rounding mode.
template <uint32_t ScaleBits>
inline __m128i unorm_codes(__m128 value) {
  __m128 s = _mm_castsi128_ps(splat_bits<ScaleBits>());
  return _mm_cvtps_epi32(_mm_min_ps(_mm_mul_ps(value, s), s));
}

inline __m128 nan_to_zero(__m128 v) { return _mm_and_ps(v, _mm_cmpord_ps(v, v)); }

// Signed 32-bit lanes narrowed with saturation to 16 or 8 bits.
inline __m128i narrow_s16(__m128i v) { return _mm_packs_epi32(v, v); }
inline __m128i narrow_s8(__m128i v) { return _mm_packs_epi16(narrow_s16(v), narrow_s16(v)); }
// Signed 32-bit lanes narrowed with unsigned saturation: negative lanes give 0;
// the 8-bit form needs lanes of at most 32767.
inline __m128i narrow_u16(__m128i v) { return _mm_packus_epi32(v, v); }
inline __m128i narrow_u8(__m128i v) { return _mm_packus_epi16(narrow_u16(v), narrow_u16(v)); }

// The SNORM conversions: one lane for R, four otherwise.
template <Order O>
inline __m128i snorm_round(__m128 v, bool saturating) {
  float4 f = float4(v);
  if constexpr (channel_count<O>() == 1)
    return _mm_cvtsi32_si128(saturating ? __ocl_tavu_s9_cvtfptoi32rtesatf1(f) : __ocl_tavu_s9_cvtfptoi32rtenosatf1(f));
  else
    return __m128i(saturating ? __ocl_tavu_s9_cvtfptoi32rtesatf4(f) : __ocl_tavu_s9_cvtfptoi32rtenosatf4(f));
}

template <Order O, Type T>
inline __m128i encode_lanes(__m128i v) {
  const __m128 f = _mm_castsi128_ps(v);
  if constexpr (srgb_order(O)) {
    // Colour channels as sRGB codes, alpha (lane 3) as linear UNORM_INT8.
    __m128i alpha = unorm_codes<float_bits(255.0f)>(f);
    return narrow_u8(_mm_blend_epi32(srgb_codes(f), alpha, 0x8));
  } else if constexpr (T == Type::UNSIGNED_INT8) {
    return narrow_u8(_mm_min_epu32(v, splat_bits<255>()));
  } else if constexpr (T == Type::UNSIGNED_INT16) {
    return narrow_u16(_mm_min_epu32(v, splat_bits<65535>()));
  } else if constexpr (T == Type::SIGNED_INT8) {
    return narrow_s8(v);  // saturation to 16, then to 8 bits: a clamp to [-128, 127]
  } else if constexpr (T == Type::SIGNED_INT16) {
    return narrow_s16(v);
  } else if constexpr (T == Type::UNORM_INT8) {
    return narrow_u8(unorm_codes<float_bits(255.0f)>(f));
  } else if constexpr (T == Type::UNORM_INT16 && O == Order::DEPTH) {
    // NaN depth stores 0; negative rounds to 0 in the conversion.
    __m128 d = nan_to_zero(_mm_mul_ps(f, _mm_set1_ps(65535.0f)));
    __m128i u = _mm_cvtsi32_si128(int(__ocl_tavu_s9_cvtfptou32rtesatf1(float4(d))));
    return _mm_min_epu32(u, _mm_set1_epi32(65535));
  } else if constexpr (T == Type::UNORM_INT16) {
    return narrow_u16(unorm_codes<float_bits(65535.0f)>(f));
  } else if constexpr (T == Type::SNORM_INT8) {
    // Clamped to [-128, 127] in floats, so the conversion needs no saturation.
    __m128 s = nan_to_zero(_mm_mul_ps(f, _mm_set1_ps(127.0f)));
    s = _mm_min_ps(_mm_max_ps(s, _mm_set1_ps(-128.0f)), _mm_set1_ps(127.0f));
    return narrow_s8(snorm_round<O>(s, false));
  } else if constexpr (T == Type::SNORM_INT16) {
    // Unclamped: the conversion saturates to 32 bits, the narrowing to 16.
    __m128 s = nan_to_zero(_mm_mul_ps(f, _mm_set1_ps(32767.0f)));
    return narrow_s16(snorm_round<O>(s, true));
  } else if constexpr (T == Type::HALF_FLOAT) {
    return _mm_cvtps_ph(f, _MM_FROUND_TO_NEAREST_INT);  // rounding by the immediate, not MXCSR
  } else {
    return v;  // UNSIGNED_INT32, SIGNED_INT32, FLOAT: bits unchanged
  }
}

// ---- step 3: the store ------------------------------------------------------

template <int Bytes>
inline void store_texel_bytes(void* p, __m128i v) {
  if constexpr (Bytes == 16) {
    _mm_store_si128(static_cast<__m128i*>(p), v);  // 16-byte texels are aligned
  } else if constexpr (Bytes == 8) {
    _mm_storel_epi64(static_cast<__m128i*>(p), v);
  } else {
    auto w = Unsigned<8 * Bytes>(_mm_cvtsi128_si32(v));
    std::memcpy(p, &w, sizeof w);
  }
}

// ---- the encoder ----------------------------------------------------------------

template <Order O, Type T>
TK_INLINE void encode(typename FormatRow<O, T>::Color colour, void* texel) {
  __m128i lanes = to_memory_order<O>(bit_cast<__m128i>(colour));
  store_texel_bytes<FormatRow<O, T>::bytes>(texel, encode_lanes<O, T>(lanes));
}

}  // namespace tk
