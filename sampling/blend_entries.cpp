// Blends of corner colours the caller has already fetched, with the
// arithmetic of the linear reads.
#include "frame/export.h"
#include "sampling/linear.h"
#include "texelkit/texelkit.h"

// The lower-corner product is rounded and the upper one fused: the reverse
// of the 1D reads.
TK_API float4 SampleImage1DFloat(float4 t0, float4 t1, float4 weights) {
  const tk::CornerWeights<1> w(weights);
  const __m128 weight[2] = {w.splat<0>(), w.splat<1>()};
  const float4 colour[2] = {t0, t1};
  return tk::accumulate(weight, colour);
}

TK_API float4 SampleImage2DFloat(float4 t00, float4 t10, float4 t01, float4 t11, float4 weights) {
  const float4 by_digits[4] = {t00, t10, t01, t11};
  return tk::blend(tk::CornerWeights<2>(weights), [&](auto d) { return by_digits[d]; },
                   std::make_integer_sequence<int, 4>());
}

TK_API float4 SampleImage2DFloatCh1(float4 corners, float4 weights) {
  return tk::single_channel_blend(corners, weights, tk::splat_one());
}

TK_API float4 SampleImage3DFloat(float4 t000, float4 t100, float4 t010, float4 t110, float4 t001, float4 t101,
                                 float4 t011, float4 t111, float4 weights) {
  const float4 by_digits[8] = {t000, t100, t010, t110, t001, t101, t011, t111};
  return tk::blend(tk::CornerWeights<3>(weights), [&](auto d) { return by_digits[d]; },
                   std::make_integer_sequence<int, 8>());
}
