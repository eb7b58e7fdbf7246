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

#include "codecs/decode.h"
#include "frame/bounds.h"
#include "frame/register_constants.h"

namespace tk {

constexpr int corner_digits(int i) { return i == 0 ? 1 : i == 1 ? 0 : i; }

// The weight of every corner, computed once with vector operations: 1D keeps
// (1 - a, a) in lanes 0 and 1; 2D and 3D form X = (1 - a, a, 1 - a, a) and
// Y = (1 - b, 1 - b, b, b) and their lane products (w00, w10, w01, w11),
// which 3D multiplies by 1 - c and by c. Each factor is one rounded
// subtraction and each product one rounded multiplication, x*y before z.
template <int Dim>
struct CornerWeights {
  __m128 one;                  // 1.0 in lane 0 (1D) or in all lanes
  __m128 w[Dim == 3 ? 2 : 1];  // weights by digits: lane d & 3 of w[d >> 2]

  TK_INLINE explicit CornerWeights(float4 weights) {
    const __m128 a = __m128(weights);
    if constexpr (Dim == 1) one = _mm_castsi128_ps(low_lane_bits<float_bits(1.0f)>());
    else one = splat_one();
    const __m128 lower = _mm_sub_ps(one, a);      // 1 - a, 1 - b, 1 - c in lanes 0..2
    const __m128 xy = _mm_unpacklo_ps(lower, a);  // (1 - a, a, 1 - b, b)
    if constexpr (Dim == 1) {
      w[0] = xy;
    } else {
      const __m128 w2 = _mm_mul_ps(_mm_movelh_ps(xy, xy), _mm_unpackhi_ps(xy, xy));
      if constexpr (Dim == 2) {
        w[0] = w2;
      } else {
        w[0] = _mm_mul_ps(w2, _mm_permute_ps(lower, 0xAA));
        w[1] = _mm_mul_ps(w2, _mm_permute_ps(a, 0xAA));
      }
    }
  }

  // The weight of the corner with digits D in all four lanes.
  template <int D>
  TK_INLINE __m128 splat() const {
    constexpr int lane = D & 3;
    if constexpr (lane == 0) return _mm_broadcastss_ps(w[D >> 2]);
    else return _mm_permute_ps(w[D >> 2], lane * 0x55);
  }
};

// The blend in accumulation order of the colours fetch(digits) returns
// (the digits as a std::integral_constant), each fetched right before its
// multiply-add, so no more than one colour is live at a time.
template <int Dim, class Fetch, int... I>
TK_INLINE float4 blend(const CornerWeights<Dim>& w, Fetch fetch, std::integer_sequence<int, I...>) {
  __m128 acc = _mm_setzero_ps();
  ((acc = I == 0 ? _mm_mul_ps(w.template splat<corner_digits(I)>(),
                              __m128(fetch(std::integral_constant<int, corner_digits(I)>())))
                 : _mm_fmadd_ps(w.template splat<corner_digits(I)>(),
                                __m128(fetch(std::integral_constant<int, corner_digits(I)>())), acc)),
   ...);
  return float4(acc);
}

// The 1D blend of SampleImage1DFloat: fma(a, t1, (1 - a) * t0), the
// lower-corner product rounded and the upper one fused, the reverse of the
// 1D reads.
TK_INLINE float4 blend_lower_first(float4 t0, float4 t1, float4 weights) {
  const CornerWeights<1> w(weights);
  return float4(_mm_fmadd_ps(w.splat<1>(), __m128(t1), _mm_mul_ps(w.splat<0>(), __m128(t0))));
}

// The blend of colours already fetched, given by digits (the other
// SampleImage* entries).
template <int Dim>
TK_INLINE float4 blend_colours(const float4 (&by_digits)[1 << Dim], float4 weights) {
  return blend(CornerWeights<Dim>(weights), [&](auto d) { return by_digits[d]; },
               std::make_integer_sequence<int, 1 << Dim>());
}

// The coordinate of the corner with digits d of a dim-dimensional read:
// coord0 or coord1 whole for the all-lower and all-upper corners; otherwise
// lane i of coord1 where digit i is set and of coord0 where it is not, with
// w = 0 and, in 2D, z = 0. The reads take it with constant digits; the
// checked library's corner checks (checked/coordinates.cpp) loop over them.
inline int4 corner_coordinate(int dim, int d, int4 c0, int4 c1) {
  if (d == 0) return c0;
  if (d == (1 << dim) - 1) return c1;
  return int4{d & 1 ? c1.x : c0.x, d & 2 ? c1.y : c0.y, dim == 3 ? (d & 4 ? c1.z : c0.z) : 0, 0};
}

// Byte offsets of the corners by the texel address rule, as vectors.
// coord0 and coord1 are multiplied by pitch once each, giving the products
// x0, y0, z0 and x1, y1, z1; each corner adds the products of the lanes it
// takes. 1D: (x0 + y0 + z0, x1 + y1 + z1) in lanes 0 and 1. 2D: lanes
// (T00, T10, T11, T01), z0 and z1 only in T00 and T11 (the mixed corners
// have z = 0). 3D: the four (x, y) sums in digit order, plus z0 in the first
// part and z1 in the second.
template <int Dim>
struct CornerOffsets {
  __m128i part[Dim == 3 ? 2 : 1];

  TK_INLINE CornerOffsets(int4 c0, int4 c1, const ImageDescriptor* image) {
    const __m128i pitch = _mm_load_si128(reinterpret_cast<const __m128i*>(&image->pitch));
    const __m128i p0 = _mm_mullo_epi32(__m128i(c0), pitch);
    const __m128i p1 = _mm_mullo_epi32(__m128i(c1), pitch);
    const __m128i xy = _mm_unpacklo_epi32(p0, p1);  // (x0, x1, y0, y1)
    const __m128i zw = _mm_unpackhi_epi32(p0, p1);  // (z0, z1, w0, w1)
    if constexpr (Dim == 1) {
      part[0] = _mm_add_epi32(_mm_add_epi32(xy, zw), _mm_unpackhi_epi64(xy, xy));
    } else if constexpr (Dim == 2) {
      const __m128i x = _mm_shuffle_epi32(xy, _MM_SHUFFLE(0, 1, 1, 0));  // (x0, x1, x1, x0)
      const __m128i y = _mm_shuffle_epi32(xy, _MM_SHUFFLE(3, 3, 2, 2));  // (y0, y0, y1, y1)
      part[0] = _mm_add_epi32(_mm_add_epi32(x, y), _mm_cvtepu32_epi64(zw));  // + (z0, 0, z1, 0)
    } else {
      const __m128i sum = _mm_add_epi32(_mm_unpacklo_epi64(xy, xy), _mm_unpackhi_epi32(xy, xy));
      part[0] = _mm_add_epi32(sum, _mm_shuffle_epi32(p0, 0xAA));
      part[1] = _mm_add_epi32(sum, _mm_shuffle_epi32(p1, 0xAA));
    }
  }

  // The offset of the corner with digits D.
  template <int D>
  TK_INLINE uint32_t of() const {
    constexpr int lane = Dim == 2 ? (D == 2 ? 3 : D == 3 ? 2 : D) : D & 3;
    return uint32_t(_mm_extract_epi32(part[D >> 2], lane));
  }
  // The corner's texel address: base plus its offset (frame/bounds.h).
  template <int D>
  TK_INLINE const unsigned char* address(const void* base) const {
    return offset_address(base, of<D>());
  }
};

// Whether any corner is outside, in one test. Every lane of every corner is
// that lane of coord0 or coord1, or the 0 of a mixed corner; a 0 is outside
// only where size <= 0, where every value is. So some corner is outside
// exactly when min(coord0, coord1) or max(coord0, coord1) is.
TK_INLINE bool any_corner_outside(int4 c0, int4 c1, const ImageDescriptor* image) {
  return box_outside(_mm_min_epi32(__m128i(c0), __m128i(c1)), _mm_max_epi32(__m128i(c0), __m128i(c1)), image);
}

// Single-channel 2D blend of the corner values v = (T00, T10, T01, T11):
// X = (-a, a, -a, a) + (1, 0, 1, 0) and Y = (-b, -b, b, b) + (1, 1, 0, 0),
// W = Y * X, the products W * v summed left to right; the sum in all lanes.
// one holds 1.0 in all lanes.
inline float4 single_channel_blend(float4 v, float4 weights, __m128 one) {
  const __m128 t = __m128(weights);
  const __m128 neg = _mm_xor_ps(t, _mm_castsi128_ps(splat_bits<0x80000000u>()));
  const __m128 ab = _mm_unpacklo_ps(neg, t);  // (-a, a, -b, b)
  const __m128 x = _mm_add_ps(_mm_movelh_ps(ab, ab), _mm_castsi128_ps(_mm_srli_epi64(_mm_castps_si128(one), 32)));
  const __m128 y = _mm_add_ps(_mm_unpackhi_ps(ab, ab), _mm_castsi128_ps(_mm_move_epi64(_mm_castps_si128(one))));
  float4 p = float4(_mm_mul_ps(_mm_mul_ps(y, x), __m128(v)));
  return float4(((p.x + p.y) + p.z) + p.w);
}

// Sets alpha to 1.0 in a LUMINANCE read, whatever was blended (a LUMINANCE
// texel stores no alpha and its border colour's alpha is 1.0, so every
// corner's alpha is 1.0; the blend of them need not round to exactly 1.0).
// Other orders' results pass unchanged.
template <Order O, int Dim>
TK_INLINE float4 set_luminance_alpha(float4 result, const CornerWeights<Dim>& w) {
  if constexpr (O == Order::LUMINANCE) return float4(_mm_insert_ps(__m128(result), w.one, 0x30));
  else return result;
}

template <int Dim, bool Clamp, Order O, Type T, int... I>
TK_INLINE float4 read_linear(int4 c0, int4 c1, float4 weights, const ImageDescriptor* image, const void* base,
                             std::integer_sequence<int, I...> order) {
  const CornerWeights<Dim> w(weights);
  if (!Clamp || __builtin_expect(!any_corner_outside(c0, c1, image), 1)) {
    const CornerOffsets<Dim> offset(c0, c1, image);
    auto fetch = [&](auto d) {
      return decode<O, T, RegisterConstants>(offset.template address<decltype(d)::value>(base));
    };
    return set_luminance_alpha<O>(blend(w, fetch, order), w);
  }
  // Some corner is outside: each corner gets its own test, before its load.
  // The descriptor is reread here rather than kept in registers from the
  // test above, which leaves that test its memory operands and the common
  // path its few registers.
  image = opaque_pointer(image);
  auto fetch = [&](auto d) {
    const int4 t = corner_coordinate(Dim, decltype(d)::value, c0, c1);
    if (is_out_of_bounds(t, image)) return border_color<FormatRow<O, T>::border, RegisterConstants>();
    return decode<O, T, RegisterConstants>(texel_address(t, image, base));
  };
  return set_luminance_alpha<O>(blend(w, fetch, order), w);
}

// The read entry of one member: the single-channel 2D blend for INTENSITY
// and LUMINANCE without bounds test, the four-lane blend otherwise.
template <int Dim, bool Clamp, Order O, Type T>
TK_INLINE float4 read_linear(int4 c0, int4 c1, float4 weights, const ImageDescriptor* image, const void* base) {
  if constexpr (Dim == 2 && !Clamp && single_channel(O)) {
    const CornerOffsets<2> offset(c0, c1, image);
    auto value = [&](auto d) { return decode_value<O, T, RegisterConstants>(offset.template address<d>(base)); };
    const float4 v = {value(std::integral_constant<int, 0>()), value(std::integral_constant<int, 1>()),
                      value(std::integral_constant<int, 2>()), value(std::integral_constant<int, 3>())};
    const __m128 one = splat_one();
    const __m128 s = __m128(single_channel_blend(v, weights, one));
    return float4(O == Order::LUMINANCE ? _mm_blend_ps(s, one, 8) : s);
  } else {
    return read_linear<Dim, Clamp, O, T>(c0, c1, weights, image, base, std::make_integer_sequence<int, 1 << Dim>());
  }
}

}  // namespace tk
