// Compile-time view of the format table: one FormatRow specialization per
// row of formats.def, plus the traits every family template derives from it.
#pragma once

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

constexpr int channel_count(Order o) {
  switch (o) {
    case Order::RG: return 2;
    case Order::RGBA: case Order::BGRA: case Order::sRGBA: case Order::sBGRA: return 4;
    default: return 1;
  }
}

constexpr int channel_bytes(Type t) {
  switch (t) {
    case Type::UNSIGNED_INT8: case Type::SIGNED_INT8: case Type::UNORM_INT8: case Type::SNORM_INT8: return 1;
    case Type::UNSIGNED_INT32: case Type::SIGNED_INT32: case Type::FLOAT: return 4;
    default: return 2;
  }
}

template <Order O, Type T>
struct FormatRow;  // only the rows of the table exist

#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA)                    \
  template <>                                                               \
  struct FormatRow<Order::O, Type::T> {                                     \
    static constexpr Order order = Order::O;                                \
    static constexpr Type type = Type::T;                                   \
    static constexpr int bytes = BYTES;                                     \
    using Color = CLS;                                                      \
    static constexpr Border border = Border::BORDER;                        \
    static constexpr bool has_linear = LIN;                                 \
    static constexpr bool has_value = VAL;                                  \
    static constexpr bool has_soa = SOA;                                    \
    static_assert(BYTES == channel_count(Order::O) * channel_bytes(Type::T), \
                  "texel size disagrees with order and type");              \
  };
#include "frame/formats.def"

// The border colour a CLAMP read returns, built in registers.
template <Border B>
inline auto border_color() {
  if constexpr (B == Border::AlphaFloat) return float4{0.0f, 0.0f, 0.0f, 1.0f};
  else if constexpr (B == Border::AlphaInt) return int4{0, 0, 0, 1};
  else if constexpr (B == Border::AlphaUint) return uint4{0, 0, 0, 1};
  else if constexpr (B == Border::NoAlphaInt) return int4{0, 0, 0, 0};
  else if constexpr (B == Border::NoAlphaUint) return uint4{0, 0, 0, 0};
  else return float4{0.0f, 0.0f, 0.0f, 0.0f};  // NoAlphaFloat, DepthFloat
}

}  // namespace tk
