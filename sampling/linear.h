// Linear reads over 2, 4 or 8 corners, written once for every float-class
// format, and the blends they share with the SampleImage* entries.
//
// Corners are kept in accumulation order: first the corner whose only upper
// digit is x, then the all-lower corner, then the others in increasing
// (z, y, x) digit order. Corner i of that order has the digits (x in bit 0,
// y in bit 1, z in bit 2) given by corner_digits(i).
#pragma once

#include <immintrin.h>

#include <utility>

#include "sampling/nearest.h"

namespace tk {

constexpr int corner_digits(int i) { return i == 0 ? 1 : i == 1 ? 0 : i; }

// acc = w0 * T0 (rounded), then acc = fma(wi, Ti, acc) in order: the order
// and the fusing fix the result bit for bit.
template <int N>
inline float4 accumulate(const float4 (&colour)[N], const float (&weight)[N]) {
  __m128 acc = _mm_mul_ps(_mm_set1_ps(weight[0]), __m128(colour[0]));
  for (int i = 1; i < N; ++i) acc = _mm_fmadd_ps(_mm_set1_ps(weight[i]), __m128(colour[i]), acc);
  return float4(acc);
}

// Weight of each corner in accumulation order: the product of one factor per
// axis (1 - a or a on x, then y, then z), each product rounded.
template <int Dim>
inline void corner_weights(float4 weights, float (&w)[1 << Dim]) {
  const float x[2] = {1.0f - weights.x, weights.x};
  const float y[2] = {1.0f - weights.y, weights.y};
  const float z[2] = {1.0f - weights.z, weights.z};
  for (int i = 0; i < (1 << Dim); ++i) {
    int d = corner_digits(i);
    float v = x[d & 1];
    if (Dim >= 2) v = v * y[(d >> 1) & 1];
    if (Dim == 3) v = v * z[(d >> 2) & 1];
    w[i] = v;
  }
}

// The corner vector of digits D: coord0 or coord1 whole for the all-lower and
// all-upper corners; otherwise lanes picked by digit, with w = 0 and, in 2D,
// z = 0.
template <int Dim, int D>
inline int4 corner(int4 c0, int4 c1) {
  if constexpr (D == 0) return c0;
  else if constexpr (D == (1 << Dim) - 1) return c1;
  else return int4{D & 1 ? c1.x : c0.x, D & 2 ? c1.y : c0.y, Dim == 3 ? (D & 4 ? c1.z : c0.z) : 0, 0};
}

// Single-channel 2D blend of the corner values v = (T00, T10, T01, T11):
// the weights come from two vector additions and one multiplication, the
// products are summed left to right.
inline float single_channel_blend(float4 v, float4 weights) {
  float a = weights.x, b = weights.y;
  float4 x = float4{-a, a, -a, a} + float4{1.0f, 0.0f, 1.0f, 0.0f};
  float4 y = float4{-b, -b, b, b} + float4{1.0f, 1.0f, 0.0f, 0.0f};
  float4 p = (y * x) * v;
  return ((p.x + p.y) + p.z) + p.w;
}

constexpr bool single_channel(Order o) { return o == Order::INTENSITY || o == Order::LUMINANCE; }

template <int Dim, bool Clamp, Order O, Type T, int... I>
TK_INLINE float4 read_linear(int4 c0, int4 c1, float4 weights, const ImageDescriptor* image, const void* base,
                          std::integer_sequence<int, I...>) {
  constexpr int N = 1 << Dim;
  const int4 t[N] = {corner<Dim, corner_digits(I)>(c0, c1)...};
  float4 colour[N];
  if constexpr (Clamp) {
    // One combined test; only when a corner is outside does each corner get
    // its own branch, taken before its load. Every lane value of every corner
    // is a lane value of coord0, of coord1 or of the first mixed corner (which
    // carries the zeros of the mixed corners), and vice versa, so those
    // three are outside exactly when some corner is.
    uint32_t any = out_of_bounds_mask(c0, image) | out_of_bounds_mask(c1, image);
    if constexpr (Dim > 1) any |= out_of_bounds_mask(t[0], image);
    if (__builtin_expect(any == 0, 1)) {
      ((colour[I] = read_nearest<O, T, false>(t[I], image, base)), ...);
    } else {
      const float4 border = border_color<FormatRow<O, T>::border>();
      const uint32_t outside[N] = {out_of_bounds_mask(t[I], image)...};
      ((colour[I] = outside[I] ? border : read_nearest<O, T, false>(t[I], image, base)), ...);
    }
  } else {
    ((colour[I] = read_nearest<O, T, false>(t[I], image, base)), ...);
  }
  float w[N];
  corner_weights<Dim>(weights, w);
  float4 result = accumulate(colour, w);
  if constexpr (O == Order::LUMINANCE) result.w = 1.0f;
  return result;
}

// The read entry of one member: the single-channel 2D blend for INTENSITY
// and LUMINANCE without bounds test, the four-lane blend otherwise.
template <int Dim, bool Clamp, Order O, Type T>
TK_INLINE float4 read_linear(int4 c0, int4 c1, float4 weights, const ImageDescriptor* image, const void* base) {
  if constexpr (Dim == 2 && !Clamp && single_channel(O)) {
    float4 v = {decode_value<O, T>(texel_address(c0, image, base)),
                decode_value<O, T>(texel_address(corner<2, 1>(c0, c1), image, base)),
                decode_value<O, T>(texel_address(corner<2, 2>(c0, c1), image, base)),
                decode_value<O, T>(texel_address(c1, image, base))};
    float s = single_channel_blend(v, weights);
    return float4{s, s, s, O == Order::LUMINANCE ? 1.0f : s};
  } else {
    return read_linear<Dim, Clamp, O, T>(c0, c1, weights, image, base, std::make_integer_sequence<int, 1 << Dim>());
  }
}

}  // namespace tk
