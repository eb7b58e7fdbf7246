// Lane vectors of a structure-of-arrays group and the parameter lists of its
// entries: one 32-bit lane per work-item, N = 4, 8 or 16 work-items, and
// one pointer-wide lane per work-item for texel addresses.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "frame/register_constants.h"

namespace tk::soa {

template <int N> using IntV = Vec<int32_t, N>;
template <int N> using UintV = Vec<uint32_t, N>;

// Texel addresses, one per lane, as wide as a pointer: in the 32-bit address
// space these are the 32-bit lanes of UintV, on x86-64 64-bit lanes.
constexpr bool kWideAddresses = sizeof(void*) == 8;
template <int N> using AddrV = Vec<uintptr_t, N>;

// The lane count of a vector.
template <class V>
constexpr int lane_count = int(sizeof(V) / sizeof(std::declval<V>()[0]));

// The two halves of a vector of 16 or 8 lanes (the low lanes first) and back.
template <class V>
inline auto low_half(V v) {
  if constexpr (lane_count<V> == 16) return __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7);
  else return __builtin_shufflevector(v, v, 0, 1, 2, 3);
}
template <class V>
inline auto high_half(V v) {
  if constexpr (lane_count<V> == 16) return __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15);
  else return __builtin_shufflevector(v, v, 4, 5, 6, 7);
}
template <class V>
inline auto join(V lo, V hi) {
  if constexpr (lane_count<V> == 8)
    return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  else return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
}

// 32-bit lanes taken as signed values, as pointer-wide lanes. A texel
// address is a base plus the pointer-wide form of its 32-bit offset: on
// x86-64 the offset is sign-extended and added in 64-bit arithmetic (a
// negative offset counts below the base); in the 32-bit address space the
// lanes stay as they are and the sum wraps modulo 2^32. Lanes already
// pointer-wide stay.
template <int N, class V>
inline AddrV<N> pointer_wide(V v) {
  if constexpr (sizeof(V) == sizeof(AddrV<N>)) return tk::bit_cast<AddrV<N>>(v);
  else return tk::bit_cast<AddrV<N>>(__builtin_convertvector(tk::bit_cast<IntV<N>>(v), Vec<intptr_t, N>));
}

// A lane mask (each lane -1 or 0) of any lane width as 32-bit lanes.
template <int N, class M>
inline IntV<N> lane_mask(M m) {
  if constexpr (sizeof(M) == sizeof(IntV<N>)) return tk::bit_cast<IntV<N>>(m);
  else return __builtin_convertvector(m, IntV<N>);
}

// Every lane 2^Bits - 1, built in registers: an all-ones register (vpcmpeqd,
// kept from being folded into a constant-pool load) shifted right.
template <int Bits, int N>
inline UintV<N> low_ones() {
  if constexpr (N == 16) {
    UintV<8> half = low_ones<Bits, 8>();
    return join(half, half);
  } else {
    return opaque(UintV<N>(~0u)) >> (32 - Bits);
  }
}

// v as computed, in vector registers: keeps the optimizer from splitting a
// vector computation into per-lane scalar ones when its lanes are used one by
// one (as by per-work-item stores). 16 lanes are two 256-bit halves.
template <int N>
inline UintV<N> in_registers(UintV<N> v) {
  if constexpr (N == 16) return join(in_registers<8>(low_half(v)), in_registers<8>(high_half(v)));
  else return opaque(v);
}

// The sign bit of every lane, lane i in bit i.
template <int N>
inline uint32_t sign_bits(IntV<N> v) {
  if constexpr (N == 4) return uint32_t(_mm_movemask_ps(bit_cast<__m128>(v)));
  else if constexpr (N == 8) return uint32_t(_mm256_movemask_ps(bit_cast<__m256>(v)));
  else return sign_bits<8>(low_half(v)) | sign_bits<8>(high_half(v)) << 8;
}

// Whether the group's 4-byte texels are one run in memory, work-item i's at
// address[0] + 4i, each with a negative `active` value: then one vector load
// or store moves exactly the bytes the per-work-item accesses would. The
// lanes are addresses, or offsets from one base, as wide as a pointer.
//
// Only the bitcode build tests for it (kTestRuns, frame/build_policy.h).
// Linked into a caller, the test costs a compare and a mask, and a run
// (consecutive work-items on one row, the usual group) then needs neither
// the hardware gather nor one store per work-item: W1soa linked in ran 2.3
// times as fast. The shared library's group writes stay branch-free.
template <int N>
inline bool one_run(AddrV<N> address, IntV<N> active) {
  AddrV<N> run = AddrV<N>(address[0]);
  for (int i = 0; i < N; ++i) run[i] += 4 * i;
  return sign_bits<N>(lane_mask<N>(address == run) & active) == (1u << N) - 1;
}

}  // namespace tk::soa

// TK_SOA_LIST<N>(M): M(0), M(1), ..., M(N-1), for the N per-work-item
// pointer parameters of an entry and the arguments built from them.
#define TK_SOA_LIST4(M) M(0), M(1), M(2), M(3)
#define TK_SOA_LIST8(M) TK_SOA_LIST4(M), M(4), M(5), M(6), M(7)
#define TK_SOA_LIST16(M) TK_SOA_LIST8(M), M(8), M(9), M(10), M(11), M(12), M(13), M(14), M(15)

// The texel pointer parameters texel0 .. texel<N-1>: TK_SOA_LIST<N>(TK_SOA_TEXEL_PARAM),
// and the same names as arguments: TK_SOA_LIST<N>(TK_SOA_TEXEL_ARG).
#define TK_SOA_TEXEL_PARAM(i) void* texel##i
#define TK_SOA_TEXEL_ARG(i) texel##i
