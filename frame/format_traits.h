// The columns of a format that follow from its primary facts: texel bytes,
// colour class, border colour and linear reads, derived from the channel
// order (frame/orders.def), the data type (frame/types.def) and the format
// row (frame/formats.def). Plain constexpr C++ with no vector types: the
// library's format.h and the generator (gen/rows.h) both read the formats
// through it.
#pragma once

namespace tk {

#define TK_ORDER(O, R, G, B, A, SRGB) O,
enum class Order {
#include "frame/orders.def"
};

#define TK_TYPE(T, BYTES, CLS) T,
enum class Type {
#include "frame/types.def"
};

// The colour class of a read, named like the vector type it returns.
enum class ColourClass { uint4, int4, float4 };

// The structure-of-arrays scheme of a format (the SOA column).
enum class SoaScheme { NONE, ITEM, VECTOR };

// Border colours of CLAMP reads; named like the exported BorderColor* objects.
enum class Border { AlphaFloat, AlphaInt, AlphaUint, NoAlphaFloat, NoAlphaInt, NoAlphaUint, DepthFloat };

// Where a colour lane of the channel order comes from: a stored channel
// (its index in memory order), or the constant 0 or 1.
enum Src : int { C0 = 0, C1 = 1, C2 = 2, C3 = 3, ZERO = 4, ONE = 5 };

constexpr int channel_bytes(Type t) {
  switch (t) {
#define TK_TYPE(T, BYTES, CLS) \
  case Type::T:                \
    return BYTES;
#include "frame/types.def"
  }
  return 0;
}

constexpr ColourClass colour_class(Type t) {
  switch (t) {
#define TK_TYPE(T, BYTES, CLS) \
  case Type::T:                \
    return ColourClass::CLS;
#include "frame/types.def"
  }
  return ColourClass::float4;
}

// The lane map of an order: lane_source(o, lane) for lane 0..3 (r, g, b, a).
struct LaneSources {
  int lane[4];
  bool srgb;
};
constexpr LaneSources lane_sources(Order o) {
  switch (o) {
#define TK_ORDER(O, R, G, B, A, SRGB) \
  case Order::O:                      \
    return {{R, G, B, A}, SRGB != 0};
#include "frame/orders.def"
  }
  return {{ZERO, ZERO, ZERO, ZERO}, false};
}

// The sRGB orders: colour channels stored sRGB-encoded, alpha linear.
constexpr bool srgb_order(Order o) { return lane_sources(o).srgb; }

// The orders that store one value and read it into several colour lanes.
constexpr bool single_channel(Order o) {
  int reads = 0;
  for (int src : lane_sources(o).lane) reads += src == C0;
  return reads > 1;
}

// Number of stored channels: one more than the highest channel index read.
constexpr int channel_count(Order o) {
  int n = 0;
  for (int src : lane_sources(o).lane)
    if (src < ZERO && src + 1 > n) n = src + 1;
  return n;
}

// The texel size in bytes (what the runtime puts in pitch.x).
constexpr int texel_bytes(Order o, Type t) { return channel_count(o) * channel_bytes(t); }

// Linear reads blend colours, so they exist exactly for the float class.
constexpr bool has_linear_reads(Type t) { return colour_class(t) == ColourClass::float4; }

// Border colour: DEPTH has its own; an order whose alpha lane is the
// constant 1 keeps alpha 1 at the border (Alpha*), the others are all zero
// (NoAlpha*), in the row's colour class.
constexpr Border border_of(Order o, Type t) {
  bool alpha = lane_sources(o).lane[3] == ONE;
  if (o == Order::DEPTH) return Border::DepthFloat;
  switch (colour_class(t)) {
    case ColourClass::uint4: return alpha ? Border::AlphaUint : Border::NoAlphaUint;
    case ColourClass::int4: return alpha ? Border::AlphaInt : Border::NoAlphaInt;
    case ColourClass::float4: break;
  }
  return alpha ? Border::AlphaFloat : Border::NoAlphaFloat;
}

}  // namespace tk
