// Texel decoding, written once for all formats.
//
// A texel is decoded in three steps:
//  1. load its bytes with one access (or one per channel) into a 128-bit
//     register, channels in memory order, in their stored width;
//  2. shuffle the stored channels into result lanes (r, g, b, a) and fill the
//     lanes the format does not store with the stored encoding of 0 or 1;
//  3. widen and convert all four lanes together by the channel data type.
// Step 2 builds the constant lanes into the vector, so one conversion yields
// exact 0.0/1.0 (or 0/1) in them.
#pragma once

#include <immintrin.h>

#include <cstring>
#include <type_traits>

#include "frame/format.h"
#include "frame/register_constants.h"
#include "frame/srgb_lut.h"

namespace tk {

// ---- step 1: the texel's bytes in one register ------------------------------

template <int Bytes>
inline __m128i load_texel_bytes(const void* p) {
  if constexpr (Bytes == 16) {
    return _mm_load_si128(static_cast<const __m128i*>(p));  // 16-byte texels are aligned
  } else if constexpr (Bytes == 8) {
    return _mm_loadl_epi64(static_cast<const __m128i*>(p));
  } else {
    Unsigned<8 * Bytes> w;
    std::memcpy(&w, p, sizeof w);
    return _mm_cvtsi32_si128(int(w));
  }
}

// ---- step 2: lane mapping -----------------------------------------------------

// How a channel type is stored and what its stored encoding of 1 is.
template <Type T> struct Stored;
template <> struct Stored<Type::UNSIGNED_INT8> { using S = uint8_t; static constexpr S one = 1; };
template <> struct Stored<Type::UNSIGNED_INT16> { using S = uint16_t; static constexpr S one = 1; };
template <> struct Stored<Type::UNSIGNED_INT32> { using S = uint32_t; static constexpr S one = 1; };
template <> struct Stored<Type::SIGNED_INT8> { using S = int8_t; static constexpr S one = 1; };
template <> struct Stored<Type::SIGNED_INT16> { using S = int16_t; static constexpr S one = 1; };
template <> struct Stored<Type::SIGNED_INT32> { using S = int32_t; static constexpr S one = 1; };
template <> struct Stored<Type::UNORM_INT8> { using S = uint8_t; static constexpr S one = 255; };
template <> struct Stored<Type::UNORM_INT16> { using S = uint16_t; static constexpr S one = 65535; };
template <> struct Stored<Type::SNORM_INT8> { using S = int8_t; static constexpr S one = 127; };
template <> struct Stored<Type::SNORM_INT16> { using S = int16_t; static constexpr S one = 32767; };
template <> struct Stored<Type::HALF_FLOAT> { using S = uint16_t; static constexpr S one = 0x3C00; };
template <> struct Stored<Type::FLOAT> { using S = uint32_t; static constexpr S one = 0x3F800000u; };

// The four result lanes in stored width: lane i is the stored channel, 0 or
// the stored 1 that LaneMap names. With compiler-placed constants, indices
// past the register select from a vector holding (0, 1); with constants
// built in registers, from a vector holding each constant lane in place
// (lane i is the stored 0 or 1 of result lane i), which turns the mapping
// into blends, ORs and shuffles whose controls are immediates.
template <Order O, Type T, class K = FoldedConstants>
inline Vec<typename Stored<T>::S, 4> map_lanes(__m128i stored) {
  using S = typename Stored<T>::S;
  constexpr int n = 16 / sizeof(S);
  using Reg = Vec<S, n>;
  constexpr const int* m = LaneMap<O>::lane;
  if constexpr (std::is_same_v<K, FoldedConstants>) {
    const Reg constants = {0, Stored<T>::one};
    constexpr int i0 = m[0] == ZERO ? n : m[0] == ONE ? n + 1 : m[0];
    constexpr int i1 = m[1] == ZERO ? n : m[1] == ONE ? n + 1 : m[1];
    constexpr int i2 = m[2] == ZERO ? n : m[2] == ONE ? n + 1 : m[2];
    constexpr int i3 = m[3] == ZERO ? n : m[3] == ONE ? n + 1 : m[3];
    return __builtin_shufflevector(bit_cast<Reg>(stored), constants, i0, i1, i2, i3);
  } else {
    constexpr int one_lanes = (m[0] == ONE) | (m[1] == ONE) << 1 | (m[2] == ONE) << 2 | (m[3] == ONE) << 3;
    Reg constants = {};
    if constexpr (one_lanes != 0 && sizeof(S) == 4) {
      constants = bit_cast<Reg>(_mm_blend_epi32(_mm_setzero_si128(), K::template splat<Stored<T>::one>(), one_lanes));
    } else if constexpr (one_lanes != 0) {
      constexpr uint64_t one = uint64_t(std::make_unsigned_t<S>(Stored<T>::one));
      constexpr int w = 8 * sizeof(S);
      constexpr uint64_t pattern = (one_lanes & 1 ? one : 0) | (one_lanes & 2 ? one << w : 0) |
                                   (one_lanes & 4 ? one << 2 * w : 0) | (one_lanes & 8 ? one << 3 * w : 0);
      constants = bit_cast<Reg>(K::template low64<pattern>());
    }
    // Bytes: the texel load leaves the bytes past the texel zero, so channels
    // already in their lanes take the constants by one OR; reordered channels
    // or a 1 are first moved by a byte shuffle whose control is an immediate,
    // zeroing the constant lanes (control bit 7). One channel with zeros
    // (A, INTENSITY) is left to the compiler's shifts and broadcasts, and
    // wider lanes blend by immediate.
    constexpr bool in_place = (m[0] >= ZERO || m[0] == 0) && (m[1] >= ZERO || m[1] == 1) &&
                              (m[2] >= ZERO || m[2] == 2) && (m[3] >= ZERO || m[3] == 3);
    if constexpr (sizeof(S) == 1 && (in_place || one_lanes != 0 || channel_count<O>() > 1)) {
      constexpr uint32_t control = uint32_t(m[0] < ZERO ? m[0] : 0x80) | uint32_t(m[1] < ZERO ? m[1] : 0x80) << 8 |
                                   uint32_t(m[2] < ZERO ? m[2] : 0x80) << 16 |
                                   uint32_t(m[3] < ZERO ? m[3] : 0x80) << 24;
      __m128i moved = stored;
      if constexpr (!in_place) moved = _mm_shuffle_epi8(stored, K::template low64<control>());
      const Reg lanes = bit_cast<Reg>(_mm_or_si128(moved, bit_cast<__m128i>(constants)));
      return __builtin_shufflevector(lanes, lanes, 0, 1, 2, 3);
    } else {
      return __builtin_shufflevector(bit_cast<Reg>(stored), constants, m[0] < ZERO ? m[0] : n,
                                     m[1] < ZERO ? m[1] : n + 1, m[2] < ZERO ? m[2] : n + 2,
                                     m[3] < ZERO ? m[3] : n + 3);
    }
  }
}

// ---- step 3: channel conversions ---------------------------------------------

inline float4 float_of(int4 v) { return __builtin_convertvector(v, float4); }
template <class K, uint32_t Bits>
inline float4 splat_float() { return bit_cast<float4>(K::template splat<Bits>()); }
template <class K>
inline float4 max_minus_one(float4 q) {
  return float4(_mm_max_ps(__m128(q), __m128(splat_float<K, float_bits(-1.0f)>())));
}

constexpr float k8 = 0.003921568859368563f;    // 0x3B808081, nearest float to 1/255
constexpr float k16 = 1.5259021893143654e-05f; // 0x37800080, nearest float to 1/65535

// UNORM_INT16 divides by 65535.0 for R and DEPTH and multiplies by k16 for
// the other orders. The two are not interchangeable: for 512 of the 65536
// values the product is one unit in the last place below the correctly
// rounded quotient (257: 0x3B808080 by k16, 0x3B808081 by division). The
// results are bit-exact, so each order keeps the conversion its readers were
// given; making the orders agree would change the decoded bits of those 512
// values in R and DEPTH (or in every other order), everywhere they are read.
constexpr bool divides_unorm16(Order o) { return o == Order::R || o == Order::DEPTH; }

template <Order O, Type T, class K = FoldedConstants>
inline typename FormatRow<O, T>::Color convert_lanes(Vec<typename Stored<T>::S, 4> v) {
  if constexpr (T == Type::HALF_FLOAT) {
    Vec<uint16_t, 8> halves = __builtin_shufflevector(v, v, 0, 1, 2, 3, -1, -1, -1, -1);
    return float4(_mm_cvtph_ps(bit_cast<__m128i>(halves)));
  } else {
    int4 wide = __builtin_convertvector(v, int4);  // zero or sign extension by S
    if constexpr (T == Type::UNORM_INT8) return float_of(wide) * splat_float<K, float_bits(k8)>();
    else if constexpr (T == Type::UNORM_INT16 && divides_unorm16(O))
      return float_of(wide) / splat_float<K, float_bits(65535.0f)>();
    else if constexpr (T == Type::UNORM_INT16) return float_of(wide) * splat_float<K, float_bits(k16)>();
    else if constexpr (T == Type::SNORM_INT8)
      return max_minus_one<K>(float_of(wide) / splat_float<K, float_bits(127.0f)>());
    else if constexpr (T == Type::SNORM_INT16)
      return max_minus_one<K>(float_of(wide) / splat_float<K, float_bits(32767.0f)>());
    else return bit_cast<typename FormatRow<O, T>::Color>(wide);  // integers and FLOAT: bits unchanged
  }
}

// sRGB: colour channels through the table, alpha divided by 255 (not
// multiplied by k8 as UNORM_INT8 is: the two differ in the last place for
// 126 of the 256 bytes, and the decoded bits of sRGB alpha are the quotient).
template <class K = FoldedConstants>
inline float4 convert_srgb(Vec<uint8_t, 4> v) {
  float4 c;
  c.x = tk_srgb_lut[v.x];
  c.y = tk_srgb_lut[v.y];
  c.z = tk_srgb_lut[v.z];
  c.w = float(v.w) / splat_float<K, float_bits(255.0f)>().x;
  return c;
}

// ---- the decoder ---------------------------------------------------------------

// How many constants a decoder needs: the 0/1 lanes, a lane reorder (BGRA's
// byte shuffle), the scale of a normalized type (SNORM also clamps to -1.0);
// sRGB counts as many (the table's address comes from the program counter).
template <Order O>
constexpr bool has_constant_lanes() {
  for (int src : LaneMap<O>::lane)
    if (src == ZERO || src == ONE) return true;
  return false;
}
template <Order O, Type T>
constexpr int decoder_constants() {
  if (srgb_order(O)) return 2;
  int scale = T == Type::UNORM_INT8 || T == Type::UNORM_INT16 ? 1
              : T == Type::SNORM_INT8 || T == Type::SNORM_INT16 ? 2 : 0;
  return int(has_constant_lanes<O>()) + int(O == Order::BGRA) + scale;
}

// K is where the constants come from (frame/register_constants.h).
template <Order O, Type T, class K = ConstantsFor<decoder_constants<O, T>()>>
TK_INLINE typename FormatRow<O, T>::Color decode(const void* texel) {
  __m128i stored = load_texel_bytes<FormatRow<O, T>::bytes>(texel);
  auto lanes = map_lanes<O, T, K>(stored);
  if constexpr (srgb_order(O)) return convert_srgb<K>(lanes);
  else return convert_lanes<O, T, K>(lanes);
}

// The single stored channel of a LUMINANCE or INTENSITY texel: lane x of
// the decoded colour, converted without the constant lanes it does not need.
template <Order O, Type T, class K = ConstantsFor<decoder_constants<O, T>()>>
TK_INLINE float decode_value(const void* texel) {
  static_assert(single_channel(O), "single-channel orders only");
  __m128i stored = load_texel_bytes<FormatRow<O, T>::bytes>(texel);
  return convert_lanes<O, T, K>(map_lanes<Order::INTENSITY, T, K>(stored)).x;
}

}  // namespace tk
