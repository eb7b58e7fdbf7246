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
  if constexpr (!is_vector<D>) {
    return R(x);
  } else {
    using F = Vec<float, Shape<D>::lanes>;
    F f = __builtin_convertvector(x, F);
    if constexpr (sizeof(F) == sizeof(R))
      return f;
    else
      return __builtin_shufflevector(f, F{}, 0, 1, 2, 3);
  }
}

}  // namespace tk

// The routines of the rows (tk_routine_rows.def), by operation. A width
// conversion's source travels in its carrier (x) or as three scalars (x0,
// x1, x2); one whose result is three scalars is in conversions_triple.ll.
// Both sides are the carriers of their lanes (vecsupport/carriers.h).
#define TK_SOURCE_vector(N, W, PARAMS) (tk::Carrier<N, W> x)
#define TK_SOURCE_scalar TK_SOURCE_vector
#define TK_SOURCE_scalars(N, W, PARAMS) PARAMS
#define TK_LANES_vector x
#define TK_LANES_scalar x
#define TK_LANES_scalars tk::lanes3(x0, x1, x2)
#define TK_CONVERSION_vector(op, NAME, FB, FN, FT, TB, TN, PARAMS)                       \
  TK_API tk::Carrier<TN, TB> NAME TK_SOURCE_##FT(FN, FB, PARAMS) {                       \
    return tk::convert<tk::op, FB, tk::Carrier<TN, TB>>(TK_LANES_##FT);                 \
  }
#define TK_CONVERSION_scalar TK_CONVERSION_vector
#define TK_CONVERSION_scalars(...)
#define TK_CONVERSION(op, NAME, FL, FB, FN, FT, TL, TB, TN, TT, RESULT, PARAMS) \
  TK_CONVERSION_##TT(op, NAME, FB, FN, FT, TB, TN, PARAMS)
#define TK_ROUTINE_zext(...) TK_CONVERSION(zext, __VA_ARGS__)
#define TK_ROUTINE_sext(...) TK_CONVERSION(sext, __VA_ARGS__)
#define TK_ROUTINE_trunc(...) TK_CONVERSION(trunc, __VA_ARGS__)
#define TK_ROUTINE_narrow(NAME, FL, FB, FN, FT, TL, TB, TN, TT, RESULT, PARAMS) \
  TK_API RESULT NAME PARAMS { return tk::narrow<RESULT>(x); }
#include "tk_routine_rows.def"
