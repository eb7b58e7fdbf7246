// Shared pieces of the structure-of-arrays tests: lane arrays, the group
// vector types per N, and per-lane reference formulas.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <type_traits>
#include <utility>

#include "support/test_image.h"

namespace soatest {

// The kernel-side vector types of a group of N work-items.
template <int N> struct Group;
template <> struct Group<4> { using I = tk_int4; using U = tk_uint4; };
template <> struct Group<8> { using I = tk_int8; using U = tk_uint8; };
template <> struct Group<16> { using I = tk_int16; using U = tk_uint16; };

// The entry of group size N among the three the library exports per name.
template <int N, class E4, class E8, class E16>
constexpr auto by_size(E4 e4, E8 e8, E16 e16) {
  if constexpr (N == 4) return e4;
  else if constexpr (N == 8) return e8;
  else return e16;
}
#define TK_SOA_ENTRY(NAME) soatest::by_size<N>(soa4_##NAME, soa8_##NAME, soa16_##NAME)

// f(0, 1, ..., N-1) as constants: the group entries take one pointer argument
// per work-item, which the callers spread out of an array.
template <class F, size_t... L>
inline void spread_impl(F f, std::index_sequence<L...>) { f(std::integral_constant<size_t, L>()...); }
template <int N, class F>
inline void spread_lanes(F f) { spread_impl(f, std::make_index_sequence<N>()); }

template <int N> using Lanes = std::array<int32_t, N>;
template <int N> using ULanes = std::array<uint32_t, N>;

template <class V, class A>
inline V to_vec(const A& a) {
  static_assert(sizeof(V) == sizeof(A), "lane count");
  V v;
  std::memcpy(&v, a.data(), sizeof v);
  return v;
}
template <class A, class V>
inline A to_lanes(V v) {
  static_assert(sizeof(V) == sizeof(A), "lane count");
  A a;
  std::memcpy(a.data(), &v, sizeof a);
  return a;
}

// Four aligned result vectors prefilled with garbage.
template <int N>
struct Out {
  alignas(64) ULanes<N> c[4];
  Out() { std::memset(c, 0xCD, sizeof c); }
};

// Inside for the group test: 0 <= x <= maxCoord.x and 0 <= y <= maxCoord.y.
inline bool ref_inside(const ImageDescriptor& d, int32_t x, int32_t y) {
  return x >= 0 && x <= d.maxCoord[0] && y >= 0 && y <= d.maxCoord[1];
}

// Outside for the scalar test on (x, y, 0, 0): below 0 or at least size in a
// lane that boundsMask selects.
inline bool ref_scalar_outside(const ImageDescriptor& d, int32_t x, int32_t y) {
  const int32_t c[4] = {x, y, 0, 0};
  uint32_t mask = 0;
  for (int l = 0; l < 4; ++l)
    if (c[l] < 0 || c[l] >= d.size[l]) mask |= 0xFu << (4 * l);
  return (mask & d.boundsMask) != 0;
}

// base + x*pitch.x + y*pitch.y: the offset in 32-bit wrap-around arithmetic,
// taken as a signed value and added to base in pointer-wide arithmetic (so
// modulo 2^32 for a 32-bit caller, below base for a negative offset).
inline uintptr_t ref_address(const ImageDescriptor& d, uintptr_t base, int32_t x, int32_t y) {
  uint32_t offset = uint32_t(x) * uint32_t(d.pitch[0]) + uint32_t(y) * uint32_t(d.pitch[1]);
  return base + uintptr_t(intptr_t(int32_t(offset)));
}

// Lanes of texel addresses, as wide as a pointer.
template <int N> using AddressLanes = std::array<uintptr_t, N>;

// An unsigned-integer format: channel count (R 1, RG 2, RGBA 4) and width.
struct UintFormat {
  int channels, width;
  int bytes() const { return channels * width; }
  uint32_t max() const { return width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1; }
};

// The colour of a texel: stored channels little-endian, then 0 for missing
// colour channels and 1 for a missing alpha.
inline std::array<uint32_t, 4> ref_decode(const unsigned char* p, UintFormat f) {
  std::array<uint32_t, 4> c = {0, 0, 0, 1};
  for (int k = 0; k < f.channels; ++k) {
    uint32_t v = 0;
    for (int b = 0; b < f.width; ++b) v |= uint32_t(p[k * f.width + b]) << (8 * b);
    c[k] = v;
  }
  return c;
}

// The bytes a write stores: each channel clamped to the type's maximum.
inline void ref_encode(const std::array<uint32_t, 4>& c, UintFormat f, unsigned char* p) {
  for (int k = 0; k < f.channels; ++k) {
    uint32_t v = c[k] < f.max() ? c[k] : f.max();
    for (int b = 0; b < f.width; ++b) p[k * f.width + b] = uint8_t(v >> (8 * b));
  }
}

// Channel values that exercise the clamps: small, near the 8/16-bit limits,
// and anything up to 2^32 - 1.
inline uint32_t interesting_value(std::mt19937& rng) {
  static const uint32_t edges[] = {0, 1, 254, 255, 256, 300, 65534, 65535, 65536, 0x7FFFFFFFu, 0x80000005u,
                                   0xFFFFFFFFu};
  switch (rng() % 3) {
    case 0: return edges[rng() % (sizeof edges / sizeof edges[0])];
    case 1: return rng() % 70000;
    default: return uint32_t(rng());
  }
}

}  // namespace soatest
