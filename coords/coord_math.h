// Lane-wise arithmetic shared by the nearest and linear translations.
//
// floor rounds toward -inf; convert truncates, which is exact on the
// integral values it is given, and turns NaN or anything outside the signed
// 32-bit range into -2147483648 (the processor's integer indefinite value).
#pragma once

#include <immintrin.h>

#include "frame/address_modes.h"
#include "frame/descriptor.h"

namespace tk {

// The NORMALIZED word of a samplers.def row as a bool.
#define TK_NORMALIZED_TRUE true
#define TK_NORMALIZED_FALSE false

// Normalized coordinates to texel units: coord * sizeF, one rounded
// multiplication per lane (the exported Unnormalize). Inlined into every
// normalized translation, so the translations are leaves like the reads.
TK_INLINE float4 unnormalize(float4 coord, const ImageDescriptor* image) { return coord * image->sizeF; }

// Texel units: the coordinate itself, or coord * sizeF for normalized ones.
template <bool Normalized>
inline float4 texel_units(float4 coord, const ImageDescriptor* image) {
  if constexpr (Normalized) return unnormalize(coord, image);
  else return coord;
}

inline float4 floor4(float4 x) { return float4(_mm_floor_ps(__m128(x))); }

// x - floor(x): one rounded subtraction per lane.
inline float4 frac4(float4 x) { return x - floor4(x); }

inline int4 convert4(float4 integral) { return int4(_mm_cvttps_epi32(__m128(integral))); }

}  // namespace tk
