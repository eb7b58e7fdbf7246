// Nearest reads of every format: in range both members decode the addressed
// texel, outside a CLAMP read returns the border without touching memory,
// lane w never moves the read, and translated float coordinates land on the
// texel the reference picks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coords/nearest_reference.h"
#include "support/formats.h"

namespace {

using tkref::lanes;

template <class V>
tk_uint4 as_bits(V v) {
  tk_uint4 u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

using tktest::all_formats;
using tktest::Format;

// A w x h x d image of random bytes with padded rows and slices, its last
// byte flush against a guard page; pitch.w and size.w hold values a read
// must ignore.
class Image {
 public:
  Image(int w, int h, int d, int bytes, uint32_t bounds_mask)
      : desc_(tktest::make_descriptor(w, h, d, bytes, bounds_mask, 16, 32)),
        buffer_(size_t((d - 1) * desc_.pitch.z + (h - 1) * desc_.pitch.y + w * bytes)) {
    desc_.pitch.w = 0x01234567;
    std::mt19937 rng(uint32_t(w * 131 + h * 17 + d * 7 + bytes));
    for (size_t i = 0; i < buffer_.size(); ++i) buffer_.data()[i] = uint8_t(rng());
  }
  const ImageDescriptor* desc() const { return &desc_; }
  ImageDescriptor* desc() { return &desc_; }
  unsigned char* base() const { return buffer_.data(); }
  const void* invalid() const { return buffer_.invalid(); }
  unsigned char* texel(int x, int y, int z) const {
    return base() + x * desc_.pitch.x + y * desc_.pitch.y + z * desc_.pitch.z;
  }

 private:
  ImageDescriptor desc_;
  tktest::GuardedBuffer buffer_;
};

constexpr int W = 5, H = 4, D = 3;
const int32_t kAnyW[] = {0, 5, -1, INT32_MIN, INT32_MAX};

TEST(NearestRead, InRangeBothMembersDecodeTheAddressedTexel) {
  for (const Format& f : all_formats()) {
    SCOPED_TRACE(f.name);
    Image image(W, H, D, f.bytes, 0x0FFF);
    for (int z = 0; z < D; ++z)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          for (int32_t w : kAnyW) {
            tk_int4 c = {x, y, z, w};
            auto want = lanes(f.load_pixel(image.texel(x, y, z)));
            ASSERT_EQ(lanes(f.nearest_no_clamp(c, image.desc(), image.base())), want) << x << " " << y << " " << z << " " << w;
            ASSERT_EQ(lanes(f.nearest_clamp(c, image.desc(), image.base())), want) << x << " " << y << " " << z << " " << w;
          }
  }
}

// (W, H-1, D-1) would address the byte just past the image, in the guard
// page; the invalid base faults for any address.
TEST(NearestRead, OutsideReturnsBorderAndLoadsNothing) {
  const tk_int4 outside[] = {{W, H - 1, D - 1, 0}, {-1, 0, 0, 0}, {0, -1, 0, 0}, {0, H, 0, 0}, {0, 0, -1, 0},
                             {0, 0, D, 0},         {INT32_MIN, 0, 0, 0}, {INT32_MAX, 0, 0, 0}, {0, INT32_MIN, 0, 0},
                             {0, 0, INT32_MAX, 7}, {-1, -1, -1, -1}};
  for (const Format& f : all_formats()) {
    SCOPED_TRACE(f.name);
    Image image(W, H, D, f.bytes, 0x0FFF);
    for (const tk_int4& c : outside) {
      EXPECT_EQ(lanes(f.nearest_clamp(c, image.desc(), image.base())), lanes(f.border()));
      EXPECT_EQ(lanes(f.nearest_clamp(c, image.desc(), image.invalid())), lanes(f.border()));
    }
  }
}

// The fixture is sound: the same address read without the test faults.
TEST(NearestReadDeathTest, GuardPageCatchesARead) {
  const Format& f = all_formats()[0];
  Image image(W, H, D, f.bytes, 0x0FFF);
  EXPECT_DEATH(f.nearest_no_clamp(tk_int4{W, H - 1, D - 1, 0}, image.desc(), image.base()), "");
}

// With lane w selected (boundsMask 0xFFFF, size.w 2) w can only turn a read
// into a border read; it never moves it.
TEST(NearestRead, LaneWOnlySelectsTheBorder) {
  const struct { int32_t w; bool border; } cases[] = {
      {0, false}, {1, false}, {2, true}, {-1, true}, {INT32_MIN, true}, {INT32_MAX, true}};
  for (const Format& f : all_formats()) {
    SCOPED_TRACE(f.name);
    Image image(W, H, D, f.bytes, 0xFFFF);
    image.desc()->size.w = 2;
    for (const auto& c : cases) {
      auto want = c.border ? lanes(f.border()) : lanes(f.load_pixel(image.texel(3, 2, 1)));
      EXPECT_EQ(lanes(f.nearest_clamp(tk_int4{3, 2, 1, c.w}, image.desc(), image.base())), want)
          << c.w;
    }
  }
}

// A 2D image tested in x and y only: z and w take no part.
TEST(NearestRead, TwoDimensionalR8) {
  Image image(8, 8, 1, 1, 0x00FF);
  image.desc()->size = tk_int4{8, 8, 1, 0};
  const auto texel = [&](int x, int y) { return tk_uint4{image.texel(x, y, 0)[0], 0, 0, 1}; };
  const struct { tk_int4 c; tk_uint4 want; } cases[] = {
      {{8, 0, 0, 0}, {0, 0, 0, 1}},  {{0, 8, 0, 0}, {0, 0, 0, 1}}, {{-1, 7, 0, 0}, {0, 0, 0, 1}},
      {{7, 7, 0, 5}, texel(7, 7)},   {{3, 2, 0, -7}, texel(3, 2)}, {{0, 0, 0, INT32_MIN}, texel(0, 0)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lanes(as_bits(read_sample_NEAREST_CLAMP_R_UNSIGNED_INT8(c.c, image.desc(), image.base()))),
              lanes(c.want));
}

// Float coordinate -> translation -> read, against the texel the reference
// translation picks, for every mode and both normalizations.
TEST(NearestRead, TranslatedCoordinatesReadTheReferenceTexel) {
  const tk_int4 sizes[] = {{5, 3, 2, 0}, {4, 1, 1, 0}, {1, 1, 1, 0}};
  tkref::CoordSource source(77);
  for (const tk_int4& s : sizes) {
    Image image(s.x, s.y, s.z, 4, 0x0FFF);
    image.desc()->sizeF.w = 3.0f;
    image.desc()->maxCoord.w = 2;
    for (int z = 0; z < s.z; ++z)
      for (int y = 0; y < s.y; ++y)
        for (int x = 0; x < s.x; ++x) {
          uint32_t v = 1000 + x + 10 * y + 100 * z;
          std::memcpy(image.texel(x, y, z), &v, 4);
        }
    for (int n = 0; n < 4000; ++n) {
      tk_float4 in = source.next(*image.desc());
      for (const auto& t : tkref::kTranslations) {
        tk_int4 c = tkref::translate(t.mode, t.normalized, in, *image.desc());
        bool inside = c.x >= 0 && c.x < s.x && c.y >= 0 && c.y < s.y && c.z >= 0 && c.z < s.z;
        tk_uint4 want = inside ? tk_uint4{1000u + uint32_t(c.x + 10 * c.y + 100 * c.z), 0, 0, 1} : tk_uint4{0, 0, 0, 1};
        tk_int4 got = t.get(in, image.desc());
        ASSERT_EQ(lanes(as_bits(read_sample_NEAREST_CLAMP_R_UNSIGNED_INT32(got, image.desc(), image.base()))),
                  lanes(want))
            << t.name << " " << in.x << " " << in.y << " " << in.z << " " << in.w;
        if (inside)
          ASSERT_EQ(lanes(as_bits(read_sample_NEAREST_NO_CLAMP_R_UNSIGNED_INT32(got, image.desc(), image.base()))),
                    lanes(want))
              << t.name;
      }
    }
  }
}

}  // namespace
