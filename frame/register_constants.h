// Constants built in registers from immediates instead of loaded from a
// constant pool: 32-bit position-independent code would otherwise read the
// program counter (call/pop) and load each constant through it.
#pragma once

#include <immintrin.h>

#include <type_traits>

#include "frame/build_policy.h"
#include "frame/vectors.h"

namespace tk {

constexpr uint32_t float_bits(float f) { return __builtin_bit_cast(uint32_t, f); }

// The empty asm statements below hide a value from the optimizer, which
// would otherwise fold an immediate back into a memory constant or rewrite a
// chosen instruction sequence into a longer one. They emit no instruction.
//
// In the bitcode build (texelkit.bc; kOpaqueBarriers, frame/build_policy.h)
// the entries are inlined into their callers, and there the barriers cost
// more than they save: the caller's optimizer hoists a constant out of its
// loop into a register (an immediate kept opaque is rebuilt on every
// iteration), and it places values in registers better than a pin can from
// inside one entry (the register pins of soa/lanes.h are opaque values too).
// So there these are the value itself; the instruction sequences the
// templates choose stay the same.
// With the workloads linked in, the barriers cost W1 about 20% and W7 about
// 8%, and gave nothing elsewhere.
#define TK_OPAQUE(constraint, value)                                               \
  do {                                                                             \
    if constexpr (::tk::build::kOpaqueBarriers) __asm__("" : constraint(value));   \
  } while (0)

// Bits in a general register.
template <uint32_t Bits>
TK_INLINE uint32_t opaque_bits() {
  uint32_t v = Bits;
  TK_OPAQUE("+r", v);
  return v;
}

// A vector value, unchanged.
template <class V>
TK_INLINE V opaque(V v) {
  TK_OPAQUE("+x", v);
  return v;
}

// A pointer, unchanged; loads through it are not merged with earlier ones.
template <class T>
TK_INLINE T* opaque_pointer(T* p) {
  TK_OPAQUE("+r", p);
  return p;
}

// Bits in lane 0, the other lanes zero (mov imm32 + vmovd).
template <uint32_t Bits>
TK_INLINE __m128i low_lane_bits() { return _mm_cvtsi32_si128(int(opaque_bits<Bits>())); }

// Bits in all four lanes (mov imm32 + vmovd + vpbroadcastd).
template <uint32_t Bits>
TK_INLINE __m128i splat_bits() { return _mm_broadcastd_epi32(low_lane_bits<Bits>()); }

// 1.0f in all lanes from all-ones shifted (0xFFFFFFFF >> 25 << 23), using
// no general register.
TK_INLINE __m128 splat_one() {
  const __m128i exponent = opaque(_mm_srli_epi32(opaque(_mm_set1_epi32(-1)), 25));  // 127
  return _mm_castsi128_ps(_mm_slli_epi32(exponent, 23));
}

// Constant sources for algorithms that take one as a parameter.
// FoldedConstants leaves constants to the compiler, which places them in
// memory or folds them into instructions; RegisterConstants builds each
// from an immediate, for entries that should not read the program counter.
struct FoldedConstants {
  template <uint32_t Bits>
  static TK_INLINE __m128i splat() { return _mm_set1_epi32(int(Bits)); }
  // Bits in lane Lane, the other lanes zero.
  template <uint32_t Bits, int Lane>
  static TK_INLINE __m128i in_lane() {
    return _mm_setr_epi32(Lane == 0 ? int(Bits) : 0, Lane == 1 ? int(Bits) : 0, Lane == 2 ? int(Bits) : 0,
                          Lane == 3 ? int(Bits) : 0);
  }
  // Bits in the low 64 bits, the rest zero.
  template <uint64_t Bits>
  static TK_INLINE __m128i low64() { return _mm_set_epi64x(0, int64_t(Bits)); }
};

// 1.0f is cut out of splat_one(), which every other use of 1.0f shares.
struct RegisterConstants {
  template <uint32_t Bits>
  static TK_INLINE __m128i splat() {
    if constexpr (Bits == float_bits(1.0f)) return _mm_castps_si128(splat_one());
    else return splat_bits<Bits>();
  }
  template <uint32_t Bits, int Lane>
  static TK_INLINE __m128i in_lane() {
    if constexpr (Bits == float_bits(1.0f)) return _mm_srli_si128(_mm_slli_si128(splat<Bits>(), 12), 12 - 4 * Lane);
    else return _mm_slli_si128(low_lane_bits<Bits>(), 4 * Lane);
  }
  template <uint64_t Bits>
  static TK_INLINE __m128i low64() {
    constexpr uint32_t lo = uint32_t(Bits), hi = uint32_t(Bits >> 32);
    if constexpr (hi == 0) return low_lane_bits<lo>();
    else if constexpr (lo == 0) return in_lane<hi, 1>();
    else return _mm_insert_epi32(low_lane_bits<lo>(), int(opaque_bits<hi>()), 1);
  }
};

// The source for code that needs Count constants: immediates while it needs
// one at most (each costs about what a pool load does, without the program
// counter read the pool needs first); the pool beyond, where that one read
// serves them all.
template <int Count>
using ConstantsFor = std::conditional_t<(Count <= 1), RegisterConstants, FoldedConstants>;

}  // namespace tk
