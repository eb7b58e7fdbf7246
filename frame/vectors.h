// Vector value types shared by every entry point.
//
// These are clang ext_vector_type vectors: the compiler passes 128-bit ones
// in xmm and 256-bit ones in ymm registers (the first three vector arguments,
// further ones in aligned stack slots), splits wider ones into 256-bit parts,
// and returns them in xmm0 or ymm0..ymm3, which is the calling form kernels use.
#pragma once

#include <cstdint>
#include <type_traits>

#include "texelkit/types.h"

typedef tk_int4 int4;
typedef tk_uint4 uint4;
typedef tk_float4 float4;
typedef tk_int8 int8;
typedef tk_uint8 uint8;
typedef tk_float8 float8;
typedef tk_int16 int16;
typedef tk_uint16 uint16;

// Inline and always inlined: every entry is a self-contained leaf, so the
// building blocks it is made of must never end up as out-of-line calls.
#define TK_INLINE inline __attribute__((always_inline))

namespace tk {

// A vector of L lanes of T.
template <class T, int L>
using Vec = T __attribute__((ext_vector_type(L)));

// The integer of W bits (8, 16, 32 or 64), signed or unsigned.
template <int W, bool Signed>
using Integer = std::conditional_t<
    W == 8, std::conditional_t<Signed, int8_t, uint8_t>,
    std::conditional_t<W == 16, std::conditional_t<Signed, int16_t, uint16_t>,
                       std::conditional_t<W == 32, std::conditional_t<Signed, int32_t, uint32_t>,
                                          std::conditional_t<Signed, int64_t, uint64_t>>>>;
template <int W>
using Unsigned = Integer<W, false>;

// The bits of one value as another type of the same size.
template <class To, class From>
inline To bit_cast(From v) {
  static_assert(sizeof(To) == sizeof(From), "sizes differ");
  return __builtin_bit_cast(To, v);
}

}  // namespace tk
