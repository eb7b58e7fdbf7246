// Compile-time view of the format table: one FormatRow specialization per
// row of formats.def, with the traits of frame/format_traits.h as the
// family templates use them.
#pragma once

#include <type_traits>

#include "frame/format_traits.h"
#include "frame/register_constants.h"
#include "frame/vectors.h"

namespace tk {

// Where each colour lane (r, g, b, a) of the channel order comes from
// (frame/orders.def): reads decode by it and writes store by its inverse.
template <Order O>
struct LaneMap {
  static constexpr int lane[4] = {lane_sources(O).lane[0], lane_sources(O).lane[1], lane_sources(O).lane[2],
                                  lane_sources(O).lane[3]};
};

template <Order O>
constexpr int channel_count() {
  return tk::channel_count(O);
}

// The colour lane a write stores as stored channel k: the first lane read from it.
template <Order O>
constexpr int colour_lane_of(int k) {
  for (int lane = 0; lane < 4; ++lane)
    if (LaneMap<O>::lane[lane] == k) return lane;
  return -1;
}

// The vector type of a colour class.
template <ColourClass C>
using ColourVector = std::conditional_t<C == ColourClass::uint4, uint4,
                                        std::conditional_t<C == ColourClass::int4, int4, float4>>;
template <Type T>
using ColourClassOf = ColourVector<colour_class(T)>;

// One row of the table (frame/formats.def): its texel size, colour class
// and border colour (frame/format_traits.h), and its SoA scheme:
//  - soa_vector_scheme: the structure-of-arrays reads gather each work-item's
//    whole 32-bit texel from the base argument and split its four bytes into
//    the channels (the texel of the soa<N>_load_pixel gathers, whose bytes
//    are already the lanes r, g, b, a); every other SoA format is read per
//    work-item, by the scalar reads' test and address rule, from pixels.
template <Order O, Type T>
struct FormatRow;  // only the rows of the table exist

#define TK_FORMAT_ROW(O, T, VAL, SOA)                                                \
  template <>                                                                      \
  struct FormatRow<Order::O, Type::T> {                                            \
    static constexpr int bytes = texel_bytes(Order::O, Type::T);                   \
    using Color = ColourClassOf<Type::T>;                                          \
    static constexpr Border border = border_of(Order::O, Type::T);                 \
    static constexpr bool soa_vector_scheme = SoaScheme::SOA == SoaScheme::VECTOR; \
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
