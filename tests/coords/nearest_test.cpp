// Nearest translations: the listed edge cases bit for bit, and agreement
// with the per-lane reference over awkward coordinates and descriptors.
#include <gtest/gtest.h>

#include "coords/nearest_reference.h"

namespace {

using tkref::lanes;
using tkref::Mode;
using tktest::f32;

// Runs the nearest translations on hand-worked tables and on generated coordinates. Each entry has
// two forms, one that returns the texel coordinate and one that stores it and returns weights, and
// both must give the same lanes. The table tests look up an entry by mode and normalization and
// hand it to expect_translation; the generated test compares with tkref::translate instead. The
// helper functions ProjectNearest, ProjectToEdgeInt and Unnormalize are also checked on their own.
const float kNaN = f32(0x7FC00000u);
const float kInf = INFINITY;
constexpr int32_t kMin = INT32_MIN;

// Not every pair exists: REPEAT and MIRRORED_REPEAT have no non-normalized entry, and asking for
// one ends the test program.
const tkref::Translation& entry(Mode mode, bool normalized) {
  for (const auto& t : tkref::kTranslations)
    if (t.mode == mode && t.normalized == normalized) return t;
  std::abort();
}

// Both twins give `want`: the returned coordinate, and the stored one with zero weights.
void expect_translation(const tkref::Translation& t, tk_float4 in, const ImageDescriptor* image, tk_int4 want) {
  EXPECT_EQ(lanes(t.get(in, image)), lanes(want)) << t.name;
  // Starts from known values, so a lane the entry fails to store is not read uninitialised.
  alignas(16) tk_int4 out = {7, 7, 7, 7};
  tk_float4 weights = t.store(in, image, &out);
  EXPECT_EQ(lanes(out), lanes(want)) << t.name;
  // The comparison is on bits, so a weight of -0.0 fails.
  EXPECT_EQ(lanes(weights), lanes(tk_float4{0.0f, 0.0f, 0.0f, 0.0f})) << t.name;
}

struct VectorCase {
  Mode mode;
  bool normalized;
  tk_float4 in;
  tk_int4 want;
};

// sizeF (8, 4, 1, 1), maxCoord (7, 3, 0, 0).
TEST(NearestTranslation, VectorCases) {
  // The expected values below hold only for these sizes.
  const ImageDescriptor image = tkref::sized(tk_int4{8, 4, 1, 1});
  // Out-of-range values and NaN convert to kMin, which CLAMP_TO_EDGE then raises to 0: 3.0e9 ends
  // at the first texel, not the last. 2147483520 is the largest float below 2^31 and still
  // converts exactly. NONE has no limit, so a normalized y of 1.0 gives 4, one past the last
  // texel, and x = -0.01 scales to -0.08 and floors to -1.
  const VectorCase cases[] = {
      {Mode::NONE, false, {2.5f, -0.5f, 0.0f, -0.0f}, {2, -1, 0, 0}},
      {Mode::NONE, false, {kNaN, kInf, -kInf, 3.0e9f}, {kMin, kMin, kMin, kMin}},
      {Mode::NONE, false, {2147483520.0f, 2147483648.0f, -2147483648.0f, -2147483904.0f},
       {2147483520, kMin, kMin, kMin}},
      {Mode::NONE, true, {0.5f, 0.99f, 0.0f, 0.0f}, {4, 3, 0, 0}},
      {Mode::NONE, true, {-0.01f, 1.0f, 3.0e9f, -0.0f}, {-1, 4, kMin, 0}},
      {Mode::CLAMP_TO_EDGE, true, {1.0f, -0.1f, 0.0f, 0.0f}, {7, 0, 0, 0}},
      {Mode::CLAMP_TO_EDGE, true, {3.0e9f, 0.0f, kNaN, kInf}, {0, 0, 0, 0}},
      {Mode::CLAMP_TO_EDGE, false, {kNaN, 9.5f, -3.0f, 0.0f}, {0, 3, 0, 0}},
      {Mode::CLAMP_TO_EDGE, false, {6.999f, 3.5f, 0.5f, -kInf}, {6, 3, 0, 0}},
  };
  for (const auto& c : cases) expect_translation(entry(c.mode, c.normalized), c.in, &image, c.want);
}

// Has no normalized flag, since the wrapping modes are looked up as normalized only.
struct LaneCase {
  Mode mode;
  float in;
  int32_t want;
};

// sizeF 8 and maxCoord 7 in every lane; each input goes through all four lanes.
TEST(NearestTranslation, WrapCasesInEveryLane) {
  const ImageDescriptor image = tkref::sized(tk_int4{8, 8, 8, 8});
  // REPEAT of 3.0e9 gives 0 because a float that large is whole and has no fraction.
  // MIRRORED_REPEAT of 5.0 halves to 2.5, which rounds to the even 2; the distance from 4 is 1.0,
  // which scales to 8 and is limited to 7. For an infinity both modes subtract infinity from
  // infinity, and the NaN becomes kMin.
  const LaneCase cases[] = {
      {Mode::REPEAT, 1.25f, 2},          {Mode::REPEAT, -0.25f, 6},
      {Mode::REPEAT, 0.999f, 7},         {Mode::REPEAT, 7.0f, 0},
      {Mode::REPEAT, -1.0e-10f, 0},      {Mode::REPEAT, -0.0f, 0},
      {Mode::REPEAT, kNaN, kMin},        {Mode::REPEAT, kInf, kMin},
      {Mode::REPEAT, -kInf, kMin},       {Mode::REPEAT, 3.0e9f, 0},
      {Mode::MIRRORED_REPEAT, 1.25f, 6}, {Mode::MIRRORED_REPEAT, -1.25f, 6},
      {Mode::MIRRORED_REPEAT, 0.5f, 4},  {Mode::MIRRORED_REPEAT, 1.0f, 7},
      {Mode::MIRRORED_REPEAT, -1.0f, 7}, {Mode::MIRRORED_REPEAT, 2.0f, 0},
      {Mode::MIRRORED_REPEAT, 3.0f, 7},  {Mode::MIRRORED_REPEAT, 5.0f, 7},
      {Mode::MIRRORED_REPEAT, 0.0f, 0},  {Mode::MIRRORED_REPEAT, -0.0f, 0},
      {Mode::MIRRORED_REPEAT, 1.0e-45f, 0}, {Mode::MIRRORED_REPEAT, -1.0e-45f, 0},
      {Mode::MIRRORED_REPEAT, kNaN, kMin}, {Mode::MIRRORED_REPEAT, -kInf, kMin},
  };
  for (const auto& c : cases) {
    // The entry's name is in each message already; this adds the input.
    SCOPED_TRACE(c.in);
    expect_translation(entry(c.mode, true), tk_float4{c.in, c.in, c.in, c.in}, &image, tk_int4{c.want, c.want, c.want, c.want});
  }
}

// An axis of size 0 (maxCoord -1): 0.0 gives 0 in every mode but
// MIRRORED_REPEAT, whose only limit is maxCoord.
TEST(NearestTranslation, EmptyAxis) {
  // In w, CLAMP_TO_EDGE takes min(0, -1) and raises it back to 0, and REPEAT finds 0 above -1 and
  // returns 0. MIRRORED_REPEAT stops at min(0, -1) = -1.
  const ImageDescriptor image = tkref::sized(tk_int4{8, 4, 1, 0});
  const tk_float4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
  for (const auto& t : tkref::kTranslations)
    expect_translation(t, zero, &image, tk_int4{0, 0, 0, t.mode == Mode::MIRRORED_REPEAT ? -1 : 0});
}

TEST(NearestTranslation, NonNormalizedNoneReadsNoDescriptor) {
  // The null descriptor goes to both forms, so neither may read it. -7.5 must floor to -8;
  // truncation would give -7.
  expect_translation(entry(Mode::NONE, false), tk_float4{-7.5f, 1.0f, 0.0f, kNaN}, nullptr,
                     tk_int4{-8, 1, 0, kMin});
}

TEST(NearestTranslation, BuildingBlocks) {
  EXPECT_EQ(lanes(ProjectNearest(tk_float4{-0.5f, 2147483648.0f, kNaN, -0.0f})), lanes(tk_int4{-1, kMin, kMin, 0}));
  // The smallest negative subnormal still floors to -1, and the largest float below 1 to 0.
  // -2147483648 fits in an int32_t, so here kMin is its exact value.
  EXPECT_EQ(lanes(ProjectNearest(tk_float4{-1.0e-45f, 0.99999994f, -2147483648.0f, 5.0f})),
            lanes(tk_int4{-1, 0, kMin, 5}));
  const ImageDescriptor image = tkref::sized(tk_int4{8, 4, 1, 1});
  // 2147483647 on an axis of size 1 becomes 0, its only texel.
  EXPECT_EQ(lanes(ProjectToEdgeInt(tk_int4{-5, 9, 2147483647, 0}, &image)), lanes(tk_int4{0, 3, 0, 0}));
  EXPECT_EQ(lanes(ProjectToEdgeInt(tk_int4{kMin, 3, -1, 1}, &image)), lanes(tk_int4{0, 3, 0, 0}));
}

// Every entry and both twins against the reference; sizes include 1- and
// 0-sized axes, sizes beyond float precision, and distinct w lanes.
TEST(NearestTranslation, AgreesWithReference) {
  // 16777217 has no exact float, so sizeF there is 16777216 while size keeps the exact value.
  const tk_int4 sizes[] = {{8, 4, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {3, 5, 7, 0},
                           {1000, 16384, 2, 1}, {16777217, 65536, 1 << 30, 6}};
  tkref::CoordSource source(20240611);
  for (const tk_int4& size : sizes) {
    const ImageDescriptor image = tkref::sized(size);
    for (int n = 0; n < 20000; ++n) {
      tk_float4 in = source.next(image);
      for (const auto& t : tkref::kTranslations) {
        tk_int4 want = tkref::translate(t.mode, t.normalized, in, image);
        alignas(16) tk_int4 out;
        tk_float4 weights = t.store(in, &image, &out);
        // An ASSERT ends the test at the first mismatch; six sizes, 20000 coordinates and six
        // entries could otherwise report up to 720000 failures.
        ASSERT_EQ(lanes(t.get(in, &image)), lanes(want))
            << t.name << " in " << in[0] << " " << in[1] << " " << in[2] << " " << in[3];
        ASSERT_EQ(lanes(out), lanes(want)) << t.name;
        ASSERT_EQ(lanes(weights), lanes(tk_float4{0.0f, 0.0f, 0.0f, 0.0f})) << t.name;
      }
      // ProjectNearest is the floor and conversion alone, which is what the non-normalized NONE
      // mode computes.
      ASSERT_EQ(lanes(ProjectNearest(in)), lanes(tkref::translate(Mode::NONE, false, in, image)));
      // Unnormalize: one rounded multiplication by sizeF per lane.
      tk_float4 scaled;
      for (int i = 0; i < 4; ++i) scaled[i] = in[i] * image.sizeF[i];
      // Compared as bits, so the sign of a zero and the payload of a NaN must match as well.
      ASSERT_EQ(lanes(Unnormalize(in, &image)), lanes(scaled)) << in[0] << " " << in[1] << " " << in[2] << " " << in[3];
    }
  }
}

// Unnormalize scales by sizeF and nothing else: the lanes of size and
// maxCoord here tell any other field apart.
TEST(NearestTranslation, UnnormalizeScalesBySizeF) {
  ImageDescriptor image = tkref::sized(tk_int4{8, 4, 1, 0});
  // Changed after sized() has set sizeF, so the fields disagree: x = 0.5 gives 4.0 with sizeF, but
  // would give 50 with size and 3.5 with maxCoord.
  image.size = tk_int4{100, 200, 300, 400};
  EXPECT_EQ(lanes(Unnormalize(tk_float4{0.5f, -0.25f, 3.0f, 7.0f}, &image)), lanes(tk_float4{4.0f, -1.0f, 3.0f, 0.0f}));
  // Scaling must keep the sign of zero: -0.0 * 1 stays -0.0, while 2.0 * 0 gives +0.0.
  EXPECT_EQ(lanes(Unnormalize(tk_float4{kNaN, 1.0f, -0.0f, 2.0f}, &image)), lanes(tk_float4{kNaN, 4.0f, -0.0f, 0.0f}));
}

}  // namespace
