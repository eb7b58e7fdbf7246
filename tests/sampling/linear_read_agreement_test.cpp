// Every linear read of every float-class format against the per-lane
// reference with the reference decoders, on random small images with padded
// rows and slices whose last texel ends flush against a guard page (or whose
// first begins flush after one), random texel bytes, random and special
// weights, and (CLAMP) corners in and out of range.
#include <gtest/gtest.h>

#include <limits>

#include "sampling/reference_decoders.h"

namespace {

using namespace tkref;
using tktest::f32;
using tktest::u32;

float random_weight(std::mt19937& rng) {
  static const float specials[] = {0.0f, -0.0f, 0.5f, 1.0f, f32(0x3DCCCCCD), f32(0x3F7FFFFF), f32(1), 1e-30f,
                                   0.25f, std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::infinity(), -0.25f, 1.5f};
  switch (rng() % 4) {
    case 0: return specials[rng() % (sizeof specials / sizeof *specials)];
    case 1: return f32(rng());  // any bit pattern
    default: return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng);
  }
}

int in(std::mt19937& rng, int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); }

TEST(LinearRead, AllMembersAgreeWithReference) {
  std::mt19937 rng(0x5eed);
  const uint32_t masks[] = {0x000F, 0x00FF, 0x0FFF, 0xFFFF};
  for (const Format& entries : formats) {
    const Format reference = decoded_by_reference(entries);
    const Format& f = entries;
    for (int dim = 1; dim <= 3; ++dim)
      for (int clamp = 0; clamp < 2; ++clamp)
        for (int iter = 0; iter < 300; ++iter) {
          int w = in(rng, 1, 5), h = in(rng, 1, 4), d = in(rng, 1, 3);
          // 16-byte texels stay aligned; every other texel may sit anywhere
          int pad_unit = f.bytes == 16 ? 16 : 1;
          int row_pad = pad_unit * in(rng, 0, 3), slice_pad = pad_unit * in(rng, 0, 3);
          uint32_t mask = clamp ? masks[rng() % 4] : 0x0FFF;
          ImageDescriptor image = tktest::make_descriptor(w, h, d, f.bytes, mask, row_pad, slice_pad);
          image.size.w = in(rng, 0, 3);
          size_t bytes = size_t((d - 1) * image.pitch.z + (h - 1) * image.pitch.y + w * f.bytes);
          tktest::GuardedBuffer buf(bytes, /*at_end=*/iter % 2 == 0);
          for (size_t i = 0; i < buf.size(); ++i) buf.data()[i] = uint8_t(rng());
          tk_int4 c[2];
          for (tk_int4& v : c)
            for (int i = 0; i < 4; ++i) {
              bool tested = (mask >> (4 * i)) & 0xF;
              int size = image.size[i];
              if (i == 3) v[i] = tested ? in(rng, -1, size) : int(rng());
              else v[i] = clamp && tested ? in(rng, -2, size + 1) : in(rng, 0, size - 1);
            }
          tk_float4 wt = {random_weight(rng), random_weight(rng), random_weight(rng), random_weight(rng)};
          tk_float4 got = f.read[dim - 1][clamp](c[0], c[1], wt, &image, buf.data());
          tk_float4 want = read(reference, dim, clamp, c[0], c[1], wt, image, buf.data());
          ASSERT_TRUE(same_colour(got, want))
              << f.name << " " << dim << "D clamp " << clamp << " corners (" << c[0].x << "," << c[0].y << ","
              << c[0].z << "," << c[0].w << ") (" << c[1].x << "," << c[1].y << "," << c[1].z << "," << c[1].w
              << ") weights " << std::hex << u32(wt.x) << " " << u32(wt.y) << " " << u32(wt.z);
        }
  }
}

}  // namespace
