// Compile-time view of the format table: one FormatRow specialization per
// row of formats.def, plus the traits every family template derives from it.
#pragma once

#include "frame/register_constants.h"
#include "frame/vectors.h"

namespace tk {

enum class Order { R, RG, RGBA, BGRA, sRGBA, sBGRA, A, INTENSITY, LUMINANCE, DEPTH };

enum class Type {
  UNSIGNED_INT8, UNSIGNED_INT16, UNSIGNED_INT32,
  SIGNED_INT8, SIGNED_INT16, SIGNED_INT32,
  UNORM_INT8, UNORM_INT16, SNORM_INT8, SNORM_INT16,
  HALF_FLOAT, FLOAT,
};

// Border colours of CLAMP reads; named like the exported BorderColor* objects.
enum class Border { AlphaFloat, AlphaInt, AlphaUint, NoAlphaFloat, NoAlphaInt, NoAlphaUint, DepthFloat };

constexpr int channel_bytes(Type t) {
  switch (t) {
    case Type::UNSIGNED_INT8: case Type::SIGNED_INT8: case Type::UNORM_INT8: case Type::SNORM_INT8: return 1;
    case Type::UNSIGNED_INT32: case Type::SIGNED_INT32: case Type::FLOAT: return 4;
    default: return 2;
  }
}

// Where each colour lane (r, g, b, a) of the channel order comes from: a
// stored channel (its index in memory order), or the constant 0 or 1. Reads
// decode by it and writes store by its inverse.
enum Src : int { C0 = 0, C1 = 1, C2 = 2, C3 = 3, ZERO = 4, ONE = 5 };

template <Order O>
struct LaneMap;
template <> struct LaneMap<Order::R> { static constexpr int lane[4] = {C0, ZERO, ZERO, ONE}; };
template <> struct LaneMap<Order::RG> { static constexpr int lane[4] = {C0, C1, ZERO, ONE}; };
template <> struct LaneMap<Order::RGBA> { static constexpr int lane[4] = {C0, C1, C2, C3}; };
template <> struct LaneMap<Order::BGRA> { static constexpr int lane[4] = {C2, C1, C0, C3}; };
template <> struct LaneMap<Order::sRGBA> { static constexpr int lane[4] = {C0, C1, C2, C3}; };
template <> struct LaneMap<Order::sBGRA> { static constexpr int lane[4] = {C2, C1, C0, C3}; };
template <> struct LaneMap<Order::A> { static constexpr int lane[4] = {ZERO, ZERO, ZERO, C0}; };
template <> struct LaneMap<Order::INTENSITY> { static constexpr int lane[4] = {C0, C0, C0, C0}; };
template <> struct LaneMap<Order::LUMINANCE> { static constexpr int lane[4] = {C0, C0, C0, ONE}; };
template <> struct LaneMap<Order::DEPTH> { static constexpr int lane[4] = {C0, ONE, ONE, ONE}; };

// The sRGB orders: colour channels stored sRGB-encoded, alpha linear.
constexpr bool srgb_order(Order o) { return o == Order::sRGBA || o == Order::sBGRA; }

// The orders that store one value and read it into several lanes.
constexpr bool single_channel(Order o) { return o == Order::INTENSITY || o == Order::LUMINANCE; }

// Number of stored channels: one more than the highest channel index read.
template <Order O>
constexpr int channel_count() {
  int n = 0;
  for (int src : LaneMap<O>::lane)
    if (src < ZERO && src + 1 > n) n = src + 1;
  return n;
}

// The colour lane a write stores as stored channel k: the first lane read from it.
template <Order O>
constexpr int colour_lane_of(int k) {
  for (int lane = 0; lane < 4; ++lane)
    if (LaneMap<O>::lane[lane] == k) return lane;
  return -1;
}

// The columns of a row that follow from its order and type, held against
// every row below as its texel size is.
// Colour class: uint4 for the unsigned integer types, int4 for the signed
// ones, float4 for the normalized and floating-point ones.
template <Type T>
using ColourClassOf = std::conditional_t<
    T == Type::UNSIGNED_INT8 || T == Type::UNSIGNED_INT16 || T == Type::UNSIGNED_INT32, uint4,
    std::conditional_t<T == Type::SIGNED_INT8 || T == Type::SIGNED_INT16 || T == Type::SIGNED_INT32, int4, float4>>;

// Linear reads blend colours, so they exist exactly for the float class.
template <Type T>
constexpr bool has_linear_reads = std::is_same_v<ColourClassOf<T>, float4>;

// Border colour: DEPTH has its own; an order whose alpha lane is the
// constant 1 keeps alpha 1 at the border (Alpha*), the others are all zero
// (NoAlpha*), in the row's colour class.
template <Order O, Type T>
constexpr Border border_of() {
  using C = ColourClassOf<T>;
  constexpr bool alpha = LaneMap<O>::lane[3] == ONE;
  if (O == Order::DEPTH) return Border::DepthFloat;
  if (std::is_same_v<C, uint4>) return alpha ? Border::AlphaUint : Border::NoAlphaUint;
  if (std::is_same_v<C, int4>) return alpha ? Border::AlphaInt : Border::NoAlphaInt;
  return alpha ? Border::AlphaFloat : Border::NoAlphaFloat;
}

// One row of the table: its texel size, colour class and border colour,
// and the traits of the few formats that some family treats apart:
//  - soa_vector_scheme: the structure-of-arrays reads gather each work-item's
//    whole 32-bit texel from the base argument and split its four bytes into
//    the channels (the texel of the soa<N>_load_pixel gathers, whose bytes
//    are already the lanes r, g, b, a); every other SoA format is read per
//    work-item, by the scalar reads' test and address rule, from pixels.
template <Order O, Type T>
struct FormatRow;  // only the rows of the table exist

#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA)                    \
  template <>                                                               \
  struct FormatRow<Order::O, Type::T> {                                     \
    static constexpr int bytes = BYTES;                                     \
    using Color = CLS;                                                      \
    static constexpr Border border = Border::BORDER;                        \
    static constexpr bool soa_vector_scheme =                               \
        Order::O == Order::RGBA && Type::T == Type::UNSIGNED_INT8;          \
    static_assert(BYTES == channel_count<Order::O>() * channel_bytes(Type::T), \
                  "texel size disagrees with order and type");              \
    static_assert(std::is_same_v<CLS, ColourClassOf<Type::T>>,              \
                  "colour class disagrees with the type");                  \
    static_assert(LIN == has_linear_reads<Type::T>,                         \
                  "linear reads exist exactly for the float class");        \
    static_assert(Border::BORDER == border_of<Order::O, Type::T>(),         \
                  "border colour disagrees with order and type");           \
  };
#include "frame/formats.def"

// How many constants border_color<B> needs: the 1 of lane a, if any.
constexpr int border_constants(Border b) {
  return b == Border::AlphaFloat || b == Border::AlphaInt || b == Border::AlphaUint ? 1 : 0;
}

// The border colour a CLAMP read returns, built in registers; the 1 in
// lane a comes from the constant source K (frame/register_constants.h).
template <Border B, class K = FoldedConstants>
inline auto border_color() {
  if constexpr (B == Border::AlphaFloat) return bit_cast<float4>(K::template in_lane<0x3F800000u, 3>());
  else if constexpr (B == Border::AlphaInt) return bit_cast<int4>(K::template in_lane<1, 3>());
  else if constexpr (B == Border::AlphaUint) return bit_cast<uint4>(K::template in_lane<1, 3>());
  else if constexpr (B == Border::NoAlphaInt) return int4{0, 0, 0, 0};
  else if constexpr (B == Border::NoAlphaUint) return uint4{0, 0, 0, 0};
  else return float4{0.0f, 0.0f, 0.0f, 0.0f};  // NoAlphaFloat, DepthFloat
}

}  // namespace tk
