// Linear translations and frac: the listed edge cases bit for bit, and
// agreement with the per-lane reference over mixed special coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "coords/linear_reference.h"

namespace {

using namespace tkref;
using tktest::f32;
using tktest::u32;

using tktest::kInf;
using tktest::kNaN;
using tktest::same_floats;

// sizeF (8, 4, 1, 1), size (8, 4, 1, 1), maxCoord (7, 3, 0, 0).
ImageDescriptor edge_image() {
  ImageDescriptor image = tktest::make_descriptor(8, 4, 1, 4, 0x00FF);
  // The three w fields change together so that w is a consistent axis of size 1, with maxCoord
  // equal to size - 1.
  image.size.w = 1;
  image.sizeF.w = 1.0f;
  image.maxCoord.w = 0;
  return image;
}

// One row of expected results: what goes into an entry, and the corners and weights it must give
// for the sizes of edge_image().
struct Case {
  Mode mode;
  tk_float4 coord;
  tk_int4 lower, upper;
  tk_float4 weights;
};

// Checks each row twice, once against the entry and once against the reference, so a failure shows
// which of the two departs from the table.
TEST(LinearTranslation, EdgeCases) {
  // In the NONE_TRUE row x is 0.5 * 8 - 0.5 = 3.5: corners 3 and 4, weight 0.5. In the first
  // MIRRORED_REPEAT row x = 1.0 halves to 0.5, which rounds to the even 0, so u = 8 and c = 7.5;
  // the corners 7 and 8 become 7 and 7. Its z = -0.25 mirrors to 0.25, so c = -0.25, the lower
  // corner -1 is raised to 0 and the weight is 0.75.
  const Case cases[] = {
      {NONE_FALSE, {0.25f, 0.5f, 0.75f, 0.0f}, {-1, 0, 0, 0}, {0, 1, 1, 0}, {0.75f, 0.0f, 0.25f, 0.0f}},
      // lane w: floored without offset, both corners equal
      {NONE_FALSE, {-0.0f, 7.75f, 100.5f, -1.5f}, {-1, 7, 100, -2}, {0, 8, 101, -2}, {0.5f, 0.25f, 0.0f, 0.5f}},
      {NONE_TRUE, {0.5f, 0.5f, 0.5f, 0.0f}, {3, 1, 0, 0}, {4, 2, 1, 0}, {0.5f, 0.5f, 0.0f, 0.0f}},
      {CLAMP_TO_EDGE_FALSE, {8.0f, 9.5f, -3.0f, 0.0f}, {7, 3, 0, 0}, {7, 3, 0, 0}, {0.5f, 0.0f, 0.5f, 0.0f}},
      {CLAMP_TO_EDGE_FALSE, {7.5f, 3.5f, 0.5f, 0.0f}, {7, 3, 0, 0}, {7, 3, 0, 0}, {0.0f, 0.0f, 0.0f, 0.0f}},
      // the weights belong to the unclamped position
      {CLAMP_TO_EDGE_TRUE, {2.7f, -0.3f, 0.0f, -0.0f}, {7, 0, 0, 0}, {7, 0, 0, 0},
       {f32(0x3DCCCD00), f32(0x3E999998), 0.5f, 0.0f}},
      // 3.0e9 - 0.5 rounds to 3.0e9: no fraction, weight 0.0 in lane z
      {CLAMP_TO_EDGE_TRUE, {kNaN, kInf, 3.0e9f, 0.0f}, {0, 0, 0, 0}, {0, 0, 0, 0}, {kNaN, kNaN, 0.0f, 0.0f}},
      {CLAMP_TO_EDGE_TRUE, {kNaN, kInf, 0.0f, 3.0e9f}, {0, 0, 0, 0}, {0, 0, 0, 0}, {kNaN, kNaN, 0.5f, 0.0f}},
      {REPEAT_TRUE, {0.0f, 0.0f, 0.0f, 0.0f}, {7, 3, 0, 0}, {0, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.0f}},
      {REPEAT_TRUE, {1.25f, -0.25f, 0.999f, 0.0f}, {1, 2, 0, 0}, {2, 3, 0, 0}, {0.5f, 0.5f, f32(0x3EFF7CEE), 0.0f}},
      // the fraction of -1e-10 rounds to 1.0: the same x lanes as 0.0
      {REPEAT_TRUE, {-1e-10f, 0.0f, 0.0f, 0.0f}, {7, 3, 0, 0}, {0, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.0f}},
      {REPEAT_TRUE, {kNaN, 0.0f, 0.0f, 0.0f}, {-2147483640, 3, 0, 0}, {-2147483647, 0, 0, 0}, {kNaN, 0.5f, 0.5f, 0.0f}},
      {MIRRORED_REPEAT_TRUE, {1.0f, 1.5f, -0.25f, 0.0f}, {7, 1, 0, 0}, {7, 2, 0, 0}, {0.5f, 0.5f, 0.75f, 0.0f}},
      // 3.0 mirrors to 1.0 (1.5 rounds to 2); 2.0 mirrors to 0.0, lower corner -1 raised to 0
      {MIRRORED_REPEAT_TRUE, {3.0f, -1.0f, 2.0f, 0.0f}, {7, 3, 0, 0}, {7, 3, 0, 0}, {0.5f, 0.5f, 0.5f, 0.0f}},
      {MIRRORED_REPEAT_TRUE, {kNaN, 0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}, {-2147483647, 0, 0, 0}, {kNaN, 0.5f, 0.5f, 0.0f}},
  };
  ImageDescriptor image = edge_image();
  for (const Case& c : cases) {
    alignas(16) tk_int4 lower, upper;
    tk_float4 w = translation_entry[c.mode](c.coord, &image, &lower, &upper);
    // Stays in force to the end of the iteration, so a failure in any of the checks below names
    // its row.
    SCOPED_TRACE(testing::Message() << mode_name[c.mode] << " (" << c.coord.x << ", " << c.coord.y << ", "
                                    << c.coord.z << ", " << c.coord.w << ")");
    EXPECT_TRUE(tktest::same_bits(lower, c.lower));
    EXPECT_TRUE(tktest::same_bits(upper, c.upper));
    EXPECT_TRUE(same_floats(w, c.weights));
    // the reference agrees on the listed cases too
    Lanes ref = translate(c.mode, c.coord, image);
    // AgreesWithReference relies on translate(), so a failure here also puts that test's expected
    // values in doubt.
    EXPECT_TRUE(tktest::same_bits(ref.lower, c.lower));
    EXPECT_TRUE(tktest::same_bits(ref.upper, c.upper));
    EXPECT_TRUE(same_floats(ref.weights, c.weights));
  }
}

// The NONE_FALSE entry reads nothing from the descriptor.
TEST(LinearTranslation, NoneFalseReadsNoDescriptor) {
  tktest::GuardedBuffer guard(16);
  alignas(16) tk_int4 lower, upper;
  tk_float4 w = trans_coord_float_float_NONE_FALSE_LINEAR(tk_float4{0.25f, 0.5f, 0.75f, 0.0f},
                                                          static_cast<const ImageDescriptor*>(guard.invalid()), &lower, &upper);
  // These are the lower corner and weights of the first row of EdgeCases, so the result must not
  // depend on which descriptor is passed.
  EXPECT_TRUE(tktest::same_bits(lower, tk_int4{-1, 0, 0, 0}));
  EXPECT_TRUE(tktest::same_bits(w, tk_float4{0.75f, 0.0f, 0.25f, 0.0f}));
}

// The lower corner is stored first, the upper one afterwards.
TEST(LinearTranslation, UpperCornerStoredLast) {
  ImageDescriptor image = edge_image();
  for (int m = 0; m < 6; ++m) {
    // Both outputs go to one variable, so what remains in it is whichever corner was stored last.
    alignas(16) tk_int4 both;
    // The order shows only where the corners differ, and this coordinate gives at least one such
    // lane in every mode. In CLAMP_TO_EDGE_FALSE x has 0 for both corners, but y has 0 and 1.
    tk_float4 coord = {0.3f, 0.7f, 0.0f, 0.0f};
    translation_entry[m](coord, &image, &both, &both);
    EXPECT_TRUE(tktest::same_bits(both, translate(Mode(m), coord, image).upper)) << mode_name[m];
  }
}

TEST(Frac, EdgeCases) {
  const tk_float4 in[] = {{1.25f, -0.25f, -1e-10f, kNaN}, {-0.0f, 3.0f, kInf, -2.5f}};
  // The fraction is the value minus its floor: -0.25 has floor -1 and leaves 0.75. The result can
  // reach 1.0, since -1e-10 + 1 rounds to it, and infinity minus infinity is NaN.
  const tk_float4 out[] = {{0.25f, 0.75f, 1.0f, kNaN}, {0.0f, 0.0f, kNaN, 0.5f}};
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(same_floats(frac(in[i]), out[i])) << i;
  // Compared as bits, because 0.0 == -0.0 is true and would hide a wrong sign.
  EXPECT_EQ(u32(frac(in[1]).x), 0u);  // -0.0 gives +0.0
}

// Draws one lane from five kinds of value. Lanes are drawn separately, so a NaN or a huge value
// can sit beside ordinary ones and must not disturb them.
float special_or_random(std::mt19937& rng) {
  static const float specials[] = {0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, 3.0f, -1e-10f, 1e-10f,
                                   f32(1), f32(0x80000001), 0.999f, 1.5f, -2.5f, 3.0e9f, -3.0e9f,
                                   2147483648.0f, -2147483648.0f, kInf, -kInf, kNaN, 0.1f, 7.75f};
  // The small range covers a few periods of a normalized coordinate; the wide one goes well past
  // both edges of images of at most 9 texels.
  std::uniform_real_distribution<float> small(-3.0f, 3.0f), wide(-40.0f, 40.0f);
  switch (rng() % 5) {
    case 0: return specials[rng() % (sizeof specials / sizeof *specials)];
    case 1: return small(rng);
    case 2: return wide(rng);
    case 3: return f32(rng());  // any bit pattern, NaNs with payloads included
    // Gives -5.0 to 5.0 in steps of 0.5. The cast to int comes before the subtraction, which would
    // wrap in unsigned arithmetic.
    default: return float(int(rng() % 21) - 10) * 0.5f;  // exact half-texel positions
  }
}

TEST(LinearTranslation, AgreesWithReference) {
  // The fixed seed repeats the same generator sequence on every run.
  std::mt19937 rng(20240611);
  for (int iter = 0; iter < 20000; ++iter) {
    ImageDescriptor image = tktest::make_descriptor(1 + rng() % 9, 1 + rng() % 9, 1 + rng() % 9, 4, 0x0FFF);
    // w takes sizes 0 to 3, so an empty axis with maxCoord -1 occurs too. The three fields must
    // stay in step, as entry and reference may each read a different one.
    image.size.w = int(rng() % 4);
    image.maxCoord.w = image.size.w - 1;
    image.sizeF.w = float(image.size.w);
    // A braced list is evaluated left to right, so the lanes take their random numbers in a fixed
    // order.
    tk_float4 coord = {special_or_random(rng), special_or_random(rng), special_or_random(rng), special_or_random(rng)};
    Mode mode = Mode(rng() % 6);
    alignas(16) tk_int4 lower, upper;
    tk_float4 w = translation_entry[mode](coord, &image, &lower, &upper);
    Lanes ref = translate(mode, coord, image);
    // Stops at the first mismatch. The coordinate is printed as hex bits because decimal output
    // would lose NaN payloads and the last digits.
    ASSERT_TRUE(tktest::same_bits(lower, ref.lower) && tktest::same_bits(upper, ref.upper) &&
                same_floats(w, ref.weights))
        << mode_name[mode] << " coord bits " << std::hex << u32(coord.x) << " " << u32(coord.y) << " "
        << u32(coord.z) << " " << u32(coord.w);
  }
}

}  // namespace
