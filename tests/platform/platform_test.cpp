// The platform conversion layer's five routines (how the library is bound
// to it: platform_binding_test.cpp).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include <xmmintrin.h>

#include "platform/float_to_int.h"
#include "support/library_symbols.h"
#include "support/test_image.h"

namespace tktest {
namespace {

// The quiet NaN and +infinity bit patterns; negating inf in the tables gives -infinity.
const float nan = f32(0x7FC00000u), inf = f32(0x7F800000u);

struct I32Case {
  tk_float4 in;
  tk_int4 sat, nosat;
};

TEST(PlatformConversions, SignedNearestEvenWithAndWithoutSaturation) {
  // Without saturation, NaN and out-of-range inputs on either side all give INT_MIN, so 3e9 and
  // -3e9 look alike there.
  const int32_t indefinite = INT_MIN;
  // 2147483520 is the largest float below 2^31, so it converts exactly in both forms. -2^31 is in
  // range too: its INT_MIN is the true result.
  const I32Case cases[] = {
      {{2.5f, -2.5f, 3.5f, -0.5f}, {2, -2, 4, 0}, {2, -2, 4, 0}},
      {{-127.5f, 127.5f, -128.0f, 126.5f}, {-128, 128, -128, 126}, {-128, 128, -128, 126}},
      {{3e9f, -3e9f, nan, 2147483520.0f}, {INT_MAX, INT_MIN, 0, 2147483520}, {indefinite, indefinite, indefinite, 2147483520}},
      {{inf, -inf, 2147483648.0f, -2147483648.0f}, {INT_MAX, INT_MIN, INT_MAX, INT_MIN}, {indefinite, indefinite, indefinite, INT_MIN}},
  };
  for (const I32Case& c : cases) {
    tk_int4 sat = __ocl_tavu_s9_cvtfptoi32rtesatf4(c.in), nosat = __ocl_tavu_s9_cvtfptoi32rtenosatf4(c.in);
    for (int i = 0; i < 4; ++i) {
      tk_float4 lane0 = {c.in[i], nan, inf, -inf};  // the one-lane forms ignore lanes 1 to 3
      EXPECT_EQ(sat[i], c.sat[i]) << c.in[i];
      EXPECT_EQ(nosat[i], c.nosat[i]) << c.in[i];
      EXPECT_EQ(__ocl_tavu_s9_cvtfptoi32rtesatf1(lane0), c.sat[i]) << c.in[i];
      EXPECT_EQ(__ocl_tavu_s9_cvtfptoi32rtenosatf1(lane0), c.nosat[i]) << c.in[i];
    }
  }
}

TEST(PlatformConversions, UnsignedNearestEvenSaturating) {
  // 4294967040 is the largest float below 2^32; the next one, 2^32 itself, already saturates.
  const struct { float in; uint32_t out; } cases[] = {
      {-1.0f, 0}, {-0.5f, 0}, {nan, 0}, {-inf, 0}, {0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {65535.5f, 65536},
      {2147483648.0f, 2147483648u}, {4294967040.0f, 4294967040u}, {4294967296.0f, 4294967295u},
      {5e9f, 4294967295u}, {inf, 4294967295u},
  };
  for (auto& c : cases) EXPECT_EQ(__ocl_tavu_s9_cvtfptou32rtesatf1(tk_float4{c.in, -1.0f, nan, 5e9f}), c.out) << c.in;
}

// Dense around the ties: every n + 0.5 and its neighbours in [-2^20, 2^20].
TEST(PlatformConversions, TiesToEvenDense) {
  // The odd step alternates the parity of n, so ties go both ways: -1048575.5 gives -1048576, then
  // -1048568.5 gives -1048568.
  for (int n = -(1 << 20); n < (1 << 20); n += 7) {
    float t = float(n) + 0.5f;
    // In this range n + 0.5 is exact and never zero, so stepping the bits by one gives the
    // adjacent floats.
    tk_float4 v = {f32(u32(t) - 1), t, f32(u32(t) + 1), float(n)};
    tk_int4 r = __ocl_tavu_s9_cvtfptoi32rtesatf4(v);
    // nearbyint follows the current rounding mode, so the reference needs the default,
    // nearest-even.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(r[i], int32_t(std::nearbyint(double(v[i])))) << v[i];
  }
}

TEST(PlatformConversions, IgnoreTheRoundingMode) {
  unsigned saved = _mm_getcsr();
  _mm_setcsr((saved & ~0x6000u) | 0x2000u);  // toward -infinity
  // Rounding down would give 2, -3, 0, 1; only the 0.5 lane agrees with nearest-even.
  tk_int4 r = __ocl_tavu_s9_cvtfptoi32rtenosatf4(tk_float4{2.7f, -2.2f, 0.5f, 1.5f});
  uint32_t u = __ocl_tavu_s9_cvtfptou32rtesatf1(tk_float4{2.7f, 0, 0, 0});
  // Restored before the expectations, so a failing one cannot leave the changed mode to later
  // tests.
  _mm_setcsr(saved);
  EXPECT_TRUE(same_bits(r, tk_int4{3, -2, 0, 2}));
  EXPECT_EQ(u, 3u);
}

}  // namespace
}  // namespace tktest
