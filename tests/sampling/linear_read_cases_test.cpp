// Linear reads on small hand-made images, bit for bit: blend order and
// fusing, border corners, constant lanes, NaN propagation, sRGB, and that
// outside corners are never loaded.
#include <gtest/gtest.h>

#include <limits>

#include "sampling/read_reference.h"
#include "support/child_process.h"

namespace {

using namespace tkref;
using tktest::f32;
using tktest::u32;

using tktest::kInf;
using tktest::kNaN;

// A w x h x d image with natural pitches (boundsMask 0x00FF, 0x0FFF for 3D).
struct Image {
  ImageDescriptor desc;
  alignas(16) unsigned char data[256] = {};
  Image(int w, int h, int d, int texel) {
    desc = tktest::make_descriptor(w, h, d, texel, d > 1 ? 0x0FFF : 0x00FF);
  }
  template <class V>
  void set(int x, int y, int z, V v) {
    std::memcpy(data + x * desc.pitch.x + y * desc.pitch.y + z * desc.pitch.z, &v, sizeof v);
  }
  tk_float4 read(const char* format, int dim, bool clamp, tk_int4 c0, tk_int4 c1, tk_float4 w) const {
    return format_named(format).read[dim - 1][clamp](c0, c1, w, &desc, data);
  }
};

struct Bytes4 { uint8_t b[4]; };

struct Case {
  const char* what;
  tk_float4 got, want;
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_TRUE(same_colour(c.got, c.want)) << c.what << ": got " << std::hex << u32(c.got.x) << " " << u32(c.got.y)
                                            << " " << u32(c.got.z) << " " << u32(c.got.w);
}

TEST(LinearRead, Rgba8Bilinear) {
  Image im(2, 2, 1, 4);
  im.set(0, 0, 0, Bytes4{{0, 0, 0, 255}});
  im.set(1, 0, 0, Bytes4{{255, 0, 0, 255}});
  im.set(0, 1, 0, Bytes4{{0, 255, 0, 255}});
  im.set(1, 1, 0, Bytes4{{0, 0, 255, 0}});
  const char* f = "RGBA_UNORM_INT8";
  check({
      {"NO_CLAMP", im.read(f, 2, false, {0, 0, 0, 0}, {1, 1, 0, 0}, {0.25f, 0.5f, 0, 0}), {0.125f, 0.375f, 0.125f, 0.875f}},
      {"CLAMP", im.read(f, 2, true, {0, 0, 0, 0}, {1, 1, 0, 0}, {0.25f, 0.5f, 0, 0}), {0.125f, 0.375f, 0.125f, 0.875f}},
      {"only T00 inside", im.read(f, 2, true, {1, 1, 0, 0}, {2, 2, 0, 0}, {0.25f, 0.5f, 0, 0}), {0, 0, 0.375f, 0}},
      {"only T11 inside", im.read(f, 2, true, {-1, -1, -1, 0}, {0, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0}), {0, 0, 0, 0.25f}},
  });
}

// Which product is rounded and which fused shows in the last bit.
TEST(LinearRead, BlendOrderAndFusing) {
  const float tenth = f32(0x3DCCCCCD);
  const tk_float4 t = {tenth, tenth, tenth, tenth};
  Image rgba(2, 1, 1, 16);
  rgba.set(0, 0, 0, t);
  rgba.set(1, 0, 0, t);
  Image intensity(2, 2, 1, 4);
  for (int i = 0; i < 4; ++i) intensity.set(i & 1, i >> 1, 0, tenth);
  const tk_float4 w1 = {tenth, 0, 0, 0}, w2 = {0.25f, 0.5f, 0, 0};
  const float e = f32(0x3DCCCCCE), c = f32(0x3DCCCCCC);
  check({
      {"1D read", rgba.read("RGBA_FLOAT", 1, false, {0, 0, 0, 0}, {1, 0, 0, 0}, w1), t},
      {"SampleImage1DFloat", SampleImage1DFloat(t, t, w1), {c, c, c, c}},
      {"INTENSITY 2D NO_CLAMP", intensity.read("INTENSITY_FLOAT", 2, false, {0, 0, 0, 0}, {1, 1, 0, 0}, w2), {e, e, e, e}},
      {"INTENSITY 2D CLAMP", intensity.read("INTENSITY_FLOAT", 2, true, {0, 0, 0, 0}, {1, 1, 0, 0}, w2), t},
      {"SampleImage2DFloatCh1", SampleImage2DFloatCh1(t, w2), {e, e, e, e}},
      {"SampleImage2DFloat", SampleImage2DFloat(t, t, t, t, w2), t},
      {"LUMINANCE 2D NO_CLAMP", intensity.read("LUMINANCE_FLOAT", 2, false, {0, 0, 0, 0}, {1, 1, 0, 0}, w2), {e, e, e, 1}},
  });
}

TEST(LinearRead, RFloatCube) {
  Image im(2, 2, 2, 4);
  for (int i = 0; i < 8; ++i) im.set(i & 1, (i >> 1) & 1, i >> 2, float(100 * (i >> 2) + 10 * ((i >> 1) & 1) + (i & 1)));
  check({
      {"3D NO_CLAMP", im.read("R_FLOAT", 3, false, {0, 0, 0, 0}, {1, 1, 1, 0}, {0.5f, 0.25f, 0.75f, 0}), {78, 0, 0, 1}},
      // only texel 111 inside, weighted by 0.5 * 0.75 * 0.25
      {"3D CLAMP", im.read("R_FLOAT", 3, true, {1, 1, 1, 0}, {2, 2, 2, 0}, {0.5f, 0.25f, 0.75f, 0}), {10.40625f, 0, 0, 1}},
      // T00 and T11 in slice 1 (100, 111), the mixed corners in slice 0 (1, 10)
      {"2D mixed corners in slice 0", im.read("R_FLOAT", 2, false, {0, 0, 1, 0}, {1, 1, 1, 0}, {0.5f, 0.5f, 0, 0}), {55.5f, 0, 0, 1}},
  });
}

TEST(LinearRead, BorderAndConstantLanes) {
  Image depth(2, 2, 1, 4);
  const float d[4] = {0.5f, 0.25f, 1.0f, 0.75f};
  for (int i = 0; i < 4; ++i) depth.set(i & 1, i >> 1, 0, d[i]);
  Image alpha(2, 1, 1, 1);
  alpha.set(0, 0, 0, uint8_t(255));
  const tk_float4 w2 = {0.25f, 0.5f, 0, 0};
  check({
      // the border's zeros enter g, b and a: they hold the weights of the inside corners
      {"DEPTH half outside", depth.read("DEPTH_FLOAT", 2, true, {1, 0, 0, 0}, {2, 1, 0, 0}, w2), {0.375f, 0.75f, 0.75f, 0.75f}},
      {"DEPTH inside", depth.read("DEPTH_FLOAT", 2, true, {0, 0, 0, 0}, {1, 1, 0, 0}, w2),
       {0.25f * 0.5f * 0.25f + 0.75f * 0.5f * 0.5f + 0.75f * 0.5f * 1.0f + 0.25f * 0.5f * 0.75f, 1, 1, 1}},
      {"A lower outside", alpha.read("A_UNORM_INT8", 1, true, {-1, 0, 0, 0}, {0, 0, 0, 0}, {0.5f, 0, 0, 0}), {0, 0, 0, 0.5f}},
  });
}

TEST(LinearRead, NanPropagatesThroughConstantLanes) {
  Image im(2, 1, 1, 16);
  im.set(0, 0, 0, tk_float4{0.5f, 0.5f, 0.5f, 0.5f});
  im.set(1, 0, 0, tk_float4{kNaN, 1.0f, kInf, 2.0f});
  const tk_float4 nan_w = {kNaN, 0, 0, 0};
  check({
      {"NaN weight, R", im.read("R_FLOAT", 1, false, {0, 0, 0, 0}, {1, 0, 0, 0}, nan_w), {kNaN, kNaN, kNaN, kNaN}},
      {"NaN weight, LUMINANCE", im.read("LUMINANCE_FLOAT", 1, false, {0, 0, 0, 0}, {1, 0, 0, 0}, nan_w), {kNaN, kNaN, kNaN, 1}},
      // a weight of 0.0 does not hide a NaN or infinite texel
      {"zero weight", im.read("RGBA_FLOAT", 1, false, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}), {kNaN, 0.5f, kNaN, 0.5f}},
  });
}

TEST(LinearRead, SrgbBlendsDecodedValues) {
  Image im(2, 1, 1, 4);
  im.set(0, 0, 0, Bytes4{{0, 128, 255, 0}});
  im.set(1, 0, 0, Bytes4{{255, 128, 0, 255}});
  check({{"sRGBA", im.read("sRGBA_UNORM_INT8", 1, false, {0, 0, 0, 0}, {1, 0, 0, 0}, {0.5f, 0, 0, 0}),
          {0.5f, f32(0x3E5D0A8B), 0.5f, 0.5f}},
         {"sBGRA", im.read("sBGRA_UNORM_INT8", 1, false, {0, 0, 0, 0}, {1, 0, 0, 0}, {0.5f, 0, 0, 0}),
          {0.5f, f32(0x3E5D0A8B), 0.5f, 0.5f}}});
}

// A CLAMP read whose corners are all outside touches no memory: the base is
// an address in a guard page. The result is the blend of border colours.
TEST(LinearRead, AllCornersOutsideTouchNothing) {
  tktest::GuardedBuffer guard(16);
  ImageDescriptor image = tktest::make_descriptor(2, 2, 2, 4, 0x0FFF);
  const tk_int4 c0 = {-1, 2, -1, 0}, c1 = {2, -1, 2, 0};
  const tk_float4 w = {0.3f, 0.6f, 0.9f, 0.0f};
  for (const Format& f : formats)
    for (int dim = 1; dim <= 3; ++dim) {
      tk_float4 got = f.read[dim - 1][1](c0, c1, w, &image, guard.invalid());
      EXPECT_TRUE(same_colour(got, read(f, dim, true, c0, c1, w, image, guard.invalid()))) << f.name << " " << dim << "D";
      if (f.luminance()) EXPECT_EQ(got.w, 1.0f) << f.name;
    }
}

// Outside corners below and above the image address the guard pages before
// and after it; the CLAMP reads load only the inside corners.
TEST(LinearRead, OutsideCornersAreNotLoaded) {
  std::mt19937 rng(7);
  for (const Format& f : formats)
    for (int dim = 1; dim <= 3; ++dim)
      for (bool below : {true, false}) {
        // 2 texels along each filtered axis, tightly packed, flush against a guard page
        int w = 2, h = dim >= 2 ? 2 : 1, d = dim == 3 ? 2 : 1;
        size_t bytes = size_t(f.bytes) * w * h * d;
        tktest::GuardedBuffer buf(bytes, /*at_end=*/!below);
        for (size_t i = 0; i < bytes; ++i) buf.data()[i] = uint8_t(rng());
        ImageDescriptor image = tktest::make_descriptor(w, h, d, f.bytes, 0x0FFF);
        tk_int4 c0 = {0, 0, 0, 0}, c1 = {0, 0, 0, 0};
        for (int i = 0; i < dim; ++i) {
          c0[i] = below ? -1 : 1;
          c1[i] = below ? 0 : 2;
        }
        tk_float4 wt = {0.25f, 0.5f, 0.75f, 0};
        tk_float4 got = f.read[dim - 1][1](c0, c1, wt, &image, buf.data());
        EXPECT_TRUE(same_colour(got, read(f, dim, true, c0, c1, wt, image, buf.data())))
            << f.name << " " << dim << "D " << (below ? "below" : "above");
      }
}

// For an axis an image lacks, the lanes of pitch must be 0: a NONE translation
// of 0.0 gives a lower corner of -1 there, which otherwise addresses the row
// (and slice) before the image.
TEST(LinearRead, MissingAxesNeedZeroPitch) {
  alignas(16) float memory[12];
  for (float& v : memory) v = 1000.0f;  // what lies before and after the image
  float* texels = memory + 8;
  for (int i = 0; i < 4; ++i) texels[i] = float(i + 1);
  ImageDescriptor image = tktest::make_descriptor(4, 1, 1, 4, 0x000F);  // pitch (4, 16, 16, 0)
  alignas(16) tk_int4 c0, c1;
  tk_float4 w = trans_coord_float_float_NONE_FALSE_LINEAR(tk_float4{1.75f, 0.0f, 0.0f, 0.0f}, &image, &c0, &c1);
  ASSERT_TRUE(tktest::same_bits(c0, tk_int4{1, -1, -1, 0}));
  ASSERT_EQ(w.x, 0.25f);
  // natural pitches: the lower corner is read 32 bytes before texel 1, a
  // read outside the image that the checked library refuses
  if (!tktest::checked_library()) {
    EXPECT_EQ(read_sample_LINEAR1D_NO_CLAMP_R_FLOAT(c0, c1, w, &image, texels).x, 0.75f * 1000.0f + 0.25f * 3.0f);
  } else {
    tktest::ChildResult refused =
        tktest::run_in_child([&] { read_sample_LINEAR1D_NO_CLAMP_R_FLOAT(c0, c1, w, &image, texels); });
    EXPECT_TRUE(refused.aborted);
    EXPECT_EQ(tktest::without_callers(refused.stderr_text),
              "texelkit-checked: read_sample_LINEAR1D_NO_CLAMP_R_FLOAT: coord0 (1,-1,-1,0) outside the image (maxCoord "
              "3,0,0) on axis y; if the image lacks axis y, pitch.y must be 0 (it is 16)\n");
  }
  image.pitch.y = image.pitch.z = 0;
  EXPECT_EQ(read_sample_LINEAR1D_NO_CLAMP_R_FLOAT(c0, c1, w, &image, texels).x, 0.75f * 2.0f + 0.25f * 3.0f);
  EXPECT_EQ(read_sample_LINEAR1D_CLAMP_R_FLOAT(c0, c1, w, &image, texels).x, 0.75f * 2.0f + 0.25f * 3.0f);
}

}  // namespace
