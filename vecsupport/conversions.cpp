// Per-lane integer width conversions and double-to-float narrowing.
//
// A zero or sign extension reads each lane's low n bits (whatever its
// container holds above them) and fills the whole result container with the
// extended value. A truncation converts each container to the result's
// container width, which keeps the input bits above the result lane there;
// where both share a carrier it is the identity.
#include "frame/export.h"
#include "texelkit/texelkit.h"
#include "vecsupport/carriers.h"

namespace tk {

enum Op { zext, sext, trunc };

template <Op op, int A, class R, class X>
inline R convert(X x) {
  if constexpr (op == trunc) {
    return convert_lanes<R>(x);
  } else {
    using Lanes = Relane<X, Integer<A, op == sext>>;
    return convert_lanes<R>(convert_lanes<Lanes>(x));
  }
}

// Three scalar lanes as one vector of 32-bit containers; the fourth lane is unused.
inline tk_int4 lanes3(uint32_t x0, uint32_t x1, uint32_t x2) { return bit_cast<tk_int4>(tk_uint4{x0, x1, x2, 0}); }

// Doubles to floats, lane by lane in the current rounding mode; a result
// carrier wider than the lanes (2 floats in 128 bits) is filled with zeros.
template <class R, class D>
inline R narrow(D x) {
  using F = Vec<float, Shape<D>::lanes>;
  F f = __builtin_convertvector(x, F);
  if constexpr (sizeof(F) == sizeof(R))
    return f;
  else
    return __builtin_shufflevector(f, F{}, 0, 1, 2, 3);
}

}  // namespace tk

#define TK_CONVERSION(op, N, A, B)                                                          \
  TK_API tk::Carrier<N, B> __ocl_##op##_v##N##i##A##_v##N##i##B(tk::Carrier<N, A> x) { \
    return tk::convert<tk::op, A, tk::Carrier<N, B>>(x);                                 \
  }
#define TK_WIDTHS(N, n, w, Z, S, T)              \
  TK_WHEN(Z, TK_CONVERSION(zext, N, n, w))       \
  TK_WHEN(S, TK_CONVERSION(sext, N, n, w))       \
  TK_WHEN(T, TK_CONVERSION(trunc, N, w, n))
#define TK_FROM3(op, n, w)                                                                             \
  TK_API tk::Carrier<3, w> __ocl_##op##_v3i##n##_v3i##w(uint32_t x0, uint32_t x1, uint32_t x2) { \
    return tk::convert<tk::op, n, tk::Carrier<3, w>>(tk::lanes3(x0, x1, x2));                     \
  }
#define TK_WIDTHS_FROM3(n, w) TK_FROM3(zext, n, w) TK_FROM3(sext, n, w)
#define TK_TRIPLE(op, a, b)  // in conversions_triple.ll
#include "vecsupport/conversions.def"

TK_API float __ocl_trunc_double_float(double x) { return float(x); }

#define TK_NARROWING(N, D, R) \
  TK_API R __ocl_trunc_double##N##_float##N(D x) { return tk::narrow<R>(x); }
TK_NARROWING(2, tk_double2, tk_float4)
TK_NARROWING(3, tk_double4, tk_float4)
TK_NARROWING(4, tk_double4, tk_float4)
TK_NARROWING(8, tk_double8, tk_float8)
TK_NARROWING(16, tk_double16, tk_float16)
