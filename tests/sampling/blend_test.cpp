// The SampleImage* blends against the per-lane reference on random colours
// and weights, specials included.
#include <gtest/gtest.h>

#include <limits>

#include "sampling/read_reference.h"

namespace {

using namespace tkref;
using tktest::f32;

float random_value(std::mt19937& rng) {
  static const float specials[] = {0.0f, -0.0f, 1.0f, f32(0x3DCCCCCD), std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::infinity(), f32(1), 0.5f};
  switch (rng() % 4) {
    case 0: return specials[rng() % (sizeof specials / sizeof *specials)];
    case 1: return f32(rng());
    default: return std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng);
  }
}
tk_float4 random_vector(std::mt19937& rng) {
  return tk_float4{random_value(rng), random_value(rng), random_value(rng), random_value(rng)};
}

TEST(Blend, AgreesWithReference) {
  std::mt19937 rng(42);
  for (int iter = 0; iter < 20000; ++iter) {
    tk_float4 t[8];  // t[d]: the corner with digits d (x in bit 0, y in bit 1, z in bit 2)
    for (tk_float4& v : t) v = random_vector(rng);
    tk_float4 w = random_vector(rng);

    // 1D: the lower-corner product rounded, the upper one fused
    tk_float4 want1;
    for (int l = 0; l < 4; ++l) want1[l] = std::fmaf(w.x, t[1][l], (1.0f - w.x) * t[0][l]);
    ASSERT_TRUE(same_colour(SampleImage1DFloat(t[0], t[1], w), want1)) << iter;

    for (int dim = 2; dim <= 3; ++dim) {
      int n = 1 << dim;
      tk_float4 colour[8];
      float weight[8];
      for (int k = 0; k < n; ++k) {
        colour[k] = t[accumulation_digit(k)];
        weight[k] = corner_weight(dim, accumulation_digit(k), w);
      }
      tk_float4 got = dim == 2 ? SampleImage2DFloat(t[0], t[1], t[2], t[3], w)
                               : SampleImage3DFloat(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], w);
      ASSERT_TRUE(same_colour(got, blend(n, colour, weight))) << dim << "D " << iter;
    }

    const float v[4] = {t[0].x, t[1].x, t[2].x, t[3].x};
    float s = single_channel(v, w.x, w.y);
    ASSERT_TRUE(same_colour(SampleImage2DFloatCh1(tk_float4{v[0], v[1], v[2], v[3]}, w), tk_float4{s, s, s, s})) << iter;
  }
}

}  // namespace
