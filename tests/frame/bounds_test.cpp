// The out-of-bounds test and the texel address rule against per-lane references.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "support/test_image.h"

namespace {

using tktest::make_descriptor;

uint32_t reference_mask(tk_int4 c, const ImageDescriptor& d) {
  uint32_t mask = 0;
  for (int i = 0; i < 4; ++i)
    if (c[i] < 0 || c[i] >= d.size[i]) mask |= 0xFu << (4 * i);
  return mask & d.boundsMask;
}

struct BoundsCase {
  tk_int4 size;
  uint32_t bounds_mask;
  tk_int4 coord;
  uint32_t want;
};

TEST(OutOfBounds, Cases) {
  const BoundsCase cases[] = {
      {{4, 4, 1, 0}, 0x00FF, {3, 3, 0, 0}, 0},
      {{4, 4, 1, 0}, 0x00FF, {4, 0, 0, 0}, 0x000F},
      {{4, 4, 1, 0}, 0x00FF, {-1, 4, 0, 0}, 0x00FF},
      {{4, 4, 1, 0}, 0x00FF, {0, 0, 5, 7}, 0},          // z and w not selected
      {{4, 4, 1, 0}, 0xFFFF, {0, 0, 0, 0}, 0xF000},     // w of size 0: always outside
      {{4, 4, 1, 0}, 0xFFFF, {0, 0, 0, -1}, 0xF000},
      {{4, 4, 1, 0}, 0x0FFF, {-1, 9, 0, 0}, 0x00FF},    // the mask itself, not a boolean
      {{0, 4, 1, 0}, 0x000F, {0, 0, 0, 0}, 0x000F},     // zero-sized axis
      {{8, 8, 8, 8}, 0xFFFF, {INT_MIN, INT_MIN, INT_MIN, INT_MIN}, 0xFFFF},
      {{8, 8, 8, 8}, 0xFFFF, {INT_MAX, 0, INT_MAX, 0}, 0x0F0F},
      {{INT_MAX, 1, 1, 1}, 0x000F, {INT_MAX - 1, 0, 0, 0}, 0},
      {{INT_MAX, 1, 1, 1}, 0x000F, {INT_MAX, 0, 0, 0}, 0x000F},
      {{4, 4, 4, 4}, 0x0F0F, {9, -3, 9, -3}, 0x0F0F & 0x0F0F},
      {{4, 4, 4, 4}, 0x00F0, {9, -3, 9, -3}, 0x00F0},
  };
  for (const BoundsCase& c : cases) {
    ImageDescriptor d = make_descriptor(1, 1, 1, 4, c.bounds_mask);
    d.size = c.size;
    EXPECT_EQ(isOutOfBoundsInt(c.coord, &d), c.want)
        << "coord " << c.coord[0] << "," << c.coord[1] << "," << c.coord[2] << "," << c.coord[3];
  }
}

// Random coordinates near and far from the edges, random sizes (0 included)
// and every whole-axis mask shape plus random masks.
TEST(OutOfBounds, AgreesWithPerLaneReference) {
  std::mt19937 rng(7);
  const int32_t specials[] = {INT_MIN, INT_MIN + 1, -2, -1, 0, 1, 2, INT_MAX - 1, INT_MAX};
  auto lane = [&](int32_t size) -> int32_t {
    switch (rng() % 4) {
      case 0: return specials[rng() % 9];
      case 1: return size + int32_t(rng() % 5) - 2;
      case 2: return int32_t(rng());
      default: return int32_t(rng() % 20) - 5;
    }
  };
  const uint32_t shapes[] = {0x000F, 0x00FF, 0x0FFF, 0xFFFF, 0};
  for (int i = 0; i < 200000; ++i) {
    ImageDescriptor d = make_descriptor(1, 1, 1, 4, i % 6 < 5 ? shapes[i % 5] : uint32_t(rng()));
    for (int k = 0; k < 4; ++k) d.size[k] = rng() % 8 == 0 ? int32_t(rng() & 0x7FFFFFFF) : int32_t(rng() % 9);
    tk_int4 c = {lane(d.size[0]), lane(d.size[1]), lane(d.size[2]), lane(d.size[3])};
    ASSERT_EQ(isOutOfBoundsInt(c, &d), reference_mask(c, d)) << "iteration " << i;
  }
}

TEST(TexelAddress, WrapsAndIgnoresLaneW) {
  std::mt19937 rng(11);
  for (int i = 0; i < 100000; ++i) {
    ImageDescriptor d = make_descriptor(1, 1, 1, 4, 0x0FFF);
    d.pitch = tk_int4{int32_t(rng()), int32_t(rng()), int32_t(rng()), int32_t(rng())};
    if (i % 2) d.pitch = tk_int4{int32_t(rng() % 17), int32_t(rng() % 4096), int32_t(rng() % 65536), 0};
    tk_int4 c = {int32_t(rng()), int32_t(rng()), int32_t(rng()), int32_t(rng())};
    // On x86-64 the base lies anywhere in the 64-bit space and the wrapped
    // sum is a signed offset; in the 32-bit space both wrap.
    uintptr_t base = uintptr_t(rng()) << (sizeof(void*) == 8 ? 17 : 0);
    uint32_t offset = uint32_t(c[0]) * uint32_t(d.pitch[0]) + uint32_t(c[1]) * uint32_t(d.pitch[1]) +
                      uint32_t(c[2]) * uint32_t(d.pitch[2]);
    uintptr_t want = base + uintptr_t(intptr_t(int32_t(offset)));
    ASSERT_EQ(uintptr_t(extract_pixel_pointer_quad(c, &d, reinterpret_cast<void*>(base))), want);
  }
  // Lane w of the coordinate never moves the address; a negative x lands below base.
  ImageDescriptor d = make_descriptor(8, 8, 8, 4, 0x0FFF);
  char* base = reinterpret_cast<char*>(0x10000);
  EXPECT_EQ(extract_pixel_pointer_quad(tk_int4{1, 2, 3, 1000}, &d, base),
            extract_pixel_pointer_quad(tk_int4{1, 2, 3, 0}, &d, base));
  EXPECT_EQ(extract_pixel_pointer_quad(tk_int4{-1, 0, 0, 0}, &d, base), base - 4);
}

}  // namespace
