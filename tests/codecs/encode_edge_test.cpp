// Edge cases of the write entries and cvt_to_norm, as tables.
#include <gtest/gtest.h>

#include <climits>

#include <xmmintrin.h>

#include "codecs/encode_reference.h"

namespace tktest {
namespace {

constexpr uint32_t NaN = 0x7FC00000u;
uint32_t F(float f) { return u32(f); }
uint32_t I(int32_t i) { return uint32_t(i); }

struct Case {
  const char* format;
  uint32_t colour[4];
  std::vector<uint8_t> stored;
};

const Case kCases[] = {
    // unsigned clamps compare unsigned: values with the top bit set saturate too
    {"RGBA_UNSIGNED_INT8", {256, 4294967295u, 2147483648u, 7}, {255, 255, 255, 7}},
    {"R_UNSIGNED_INT8", {300, 1, 1, 1}, {255}},
    {"R_UNSIGNED_INT8", {0x80000001u, 1, 1, 1}, {255}},
    {"RG_UNSIGNED_INT8", {0x80000000u, 300, 1, 1}, {255, 255}},
    {"R_UNSIGNED_INT16", {65536, 1, 1, 1}, {0xFF, 0xFF}},
    {"R_UNSIGNED_INT16", {4294967295u, 1, 1, 1}, {0xFF, 0xFF}},
    // signed saturation
    {"RGBA_SIGNED_INT8", {I(-129), 128, I(INT_MIN), I(INT_MAX)}, {0x80, 0x7F, 0x80, 0x7F}},
    {"R_SIGNED_INT16", {I(-40000), 0, 0, 0}, {0x00, 0x80}},
    {"RG_SIGNED_INT16", {I(INT_MIN), I(INT_MAX), 0, 0}, {0x00, 0x80, 0xFF, 0x7F}},
    // UNORM: clamp after scaling, the even neighbour of a tie, NaN to the largest code
    {"RGBA_UNORM_INT8", {F(0.5f), F(-0.1f), F(1.5f), NaN}, {128, 0, 255, 255}},
    {"R_UNORM_INT16", {NaN, 0, 0, 0}, {0xFF, 0xFF}},
    {"R_UNORM_INT16", {F(0.5f), 0, 0, 0}, {0x00, 0x80}},
    {"R_UNORM_INT8", {0xFF800000u, 0, 0, 0}, {0}},
    // DEPTH: its own rule, NaN to 0
    {"DEPTH_UNORM_INT16", {NaN, 0, 0, 0}, {0, 0}},
    {"DEPTH_UNORM_INT16", {F(-1.0f), 0, 0, 0}, {0, 0}},
    {"DEPTH_UNORM_INT16", {F(2.0f), 0, 0, 0}, {0xFF, 0xFF}},
    {"DEPTH_UNORM_INT16", {F(0.5f), 0, 0, 0}, {0x00, 0x80}},
    {"DEPTH_UNORM_INT16", {0x7F800000u, 0, 0, 0}, {0xFF, 0xFF}},
    // SNORM: lower bounds -128 and -32768, NaN to 0
    {"RGBA_SNORM_INT8", {F(-1.0f), F(1.0f), F(-1.01f), NaN}, {0x81, 0x7F, 0x80, 0x00}},
    {"R_SNORM_INT8", {0xFF800000u, 0, 0, 0}, {0x80}},
    {"R_SNORM_INT16", {F(-1.0f), 0, 0, 0}, {0x01, 0x80}},
    {"R_SNORM_INT16", {F(-2.0f), 0, 0, 0}, {0x00, 0x80}},
    {"RG_SNORM_INT16", {F(1e30f), NaN, 0, 0}, {0xFF, 0x7F, 0x00, 0x00}},
    // lane choice
    {"BGRA_UNORM_INT8", {F(1.0f), F(0.0f), F(0.5f), F(0.25f)}, {128, 0, 255, 64}},
    {"A_UNORM_INT8", {F(1.0f), F(1.0f), F(1.0f), F(0.0f)}, {0}},
    {"A_HALF_FLOAT", {F(1.0f), F(1.0f), F(1.0f), F(2.0f)}, {0x00, 0x40}},
    {"A_FLOAT", {F(1.0f), F(1.0f), F(1.0f), F(-0.0f)}, {0x00, 0x00, 0x00, 0x80}},
    {"LUMINANCE_UNORM_INT16", {F(1.0f), 0, 0, 0}, {0xFF, 0xFF}},
    {"INTENSITY_HALF_FLOAT", {F(1.0f), 0, 0, 0}, {0x00, 0x3C}},
    {"DEPTH_FLOAT", {0x7F800001u, 0, 0, 0}, {0x01, 0x00, 0x80, 0x7F}},
    // half: overflow to infinity, the largest finite value, the smallest subnormal's tie
    {"R_HALF_FLOAT", {F(65520.0f), 0, 0, 0}, {0x00, 0x7C}},
    {"R_HALF_FLOAT", {F(65504.0f), 0, 0, 0}, {0xFF, 0x7B}},
    {"R_HALF_FLOAT", {F(-65520.0f), 0, 0, 0}, {0x00, 0xFC}},
    {"RG_HALF_FLOAT", {F(0x1p-25f), 0x33000001u, 0, 0}, {0x00, 0x00, 0x01, 0x00}},
    // float: bit for bit, signalling NaN included
    {"RG_FLOAT", {0x7F800001u, 0x80000000u, 0, 0}, {0x01, 0x00, 0x80, 0x7F, 0x00, 0x00, 0x00, 0x80}},
    // sRGB: clamp with NaN to 0, the curve, alpha linear with NaN to 255
    {"sRGBA_UNORM_INT8", {F(0.0f), F(1.0f), NaN, F(0.5f)}, {0, 255, 0, 128}},
    {"sRGBA_UNORM_INT8", {F(-1.0f), F(2.0f), F(0.25f), NaN}, {0, 255, 137, 255}},
    {"sRGBA_UNORM_INT8", {F(0.0031308f), F(0.002f), F(0.75f), F(1.0f)}, {10, 7, 225, 255}},
    {"sBGRA_UNORM_INT8", {F(1.0f), F(0.0f), F(0.25f), F(0.25f)}, {137, 0, 255, 64}},
};

TEST(WriteEdgeCases, StoreTheListedBytes) {
  for (const Case& c : kCases) {
    const Format& f = format_named(c.format);
    alignas(16) uint8_t buffer[32];
    uint8_t* texel = buffer + (f.bytes == 16 ? 0 : 1);  // odd addresses where allowed
    f.write(c.colour, texel);
    EXPECT_EQ(hex_bytes(texel, f.bytes), hex_bytes(c.stored.data(), c.stored.size()))
        << c.format << " colour " << std::hex << c.colour[0] << " " << c.colour[1] << " " << c.colour[2] << " "
        << c.colour[3];
  }
}

// A read-back of the curve's own values: the entry of each code stores the code.
TEST(WriteEdgeCases, SrgbTableEntriesStoreTheirCodes) {
  for (int k = 0; k < 256; ++k) {
    float e = read_imagef_sRGBA_UNORM_INT8_LUT[k];
    uint8_t t[4];
    write_sample_sRGBA_UNORM_INT8(tk_float4{e, e, e, float(k) / 255.0f}, t);
    EXPECT_EQ(t[0], k);
    EXPECT_EQ(t[3], k);
  }
}

struct NormCase {
  tk_float4 value, scale, low;
  tk_int4 result;
};

TEST(CvtToNorm, PerLaneScaleAndLowBound) {
  const float nan = f32(NaN);
  const NormCase cases[] = {
      {{0.5f, nan, -3.0f, 2.0f}, {255.0f, 255.0f, 65535.0f, 10.0f}, {0.0f, -5.0f, 7.0f, 0.0f}, {128, 255, 7, 10}},
      {{nan, 1e30f, -1e30f, 0.25f}, {65535.0f, 255.0f, 255.0f, 10.0f}, {0.0f, 0.0f, -128.0f, 0.0f}, {65535, 255, -128, 2}},
      {{nan, 0.5f, 0.5f, 1.5f}, {-1.0f, 3.0f, 5.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0, 2, 2, 1}},
  };
  for (const NormCase& c : cases) {
    tk_int4 r = cvt_to_norm(c.value, c.scale, c.low);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r[i], c.result[i]) << "lane " << i;
  }
}

// The UNORM conversion follows the current rounding mode; the half conversion
// and the SNORM and DEPTH conversions round to nearest even regardless.
TEST(RoundingMode, OnlyUnormFollowsMxcsr) {
  unsigned saved = _mm_getcsr();
  _mm_setcsr((saved & ~0x6000u) | 0x6000u);  // toward zero
  uint8_t unorm[4], snorm[1], depth[2], half[4];
  write_sample_RGBA_UNORM_INT8(tk_float4{0.5f, 0.999f, 0.0f, 1.0f}, unorm);
  write_sample_R_SNORM_INT8(tk_float4{2.7f / 127.0f, 0, 0, 0}, snorm);
  write_sample_DEPTH_UNORM_INT16(tk_float4{2.7f / 65535.0f, 0, 0, 0}, depth);
  write_sample_RG_HALF_FLOAT(tk_float4{1.0f + 0x1p-11f + 0x1p-20f, -65520.0f, 0, 0}, half);
  _mm_setcsr(saved);
  EXPECT_EQ(hex_bytes(unorm, 4), hex_bytes(std::vector<uint8_t>{127, 254, 0, 255}.data(), 4));
  EXPECT_EQ(snorm[0], 3);
  EXPECT_EQ(depth[0], 3);
  EXPECT_EQ(hex_bytes(half, 4), hex_bytes(std::vector<uint8_t>{0x01, 0x3C, 0x00, 0xFC}.data(), 4));
}

}  // namespace
}  // namespace tktest
