// Every decoder against a per-lane reference, exhaustively over every 8- and
// 16-bit value in each channel position, plus the values that pin the rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "codecs/decode_reference.h"

namespace {

using namespace tktest;
using namespace tkdecode;

std::string lanes(tk_uint4 v) {
  // Four groups of eight hex digits, three spaces and the terminator take 36 bytes, so the text is
  // not cut.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%08x %08x %08x %08x", v[0], v[1], v[2], v[3]);
  return buf;
}

class Decode : public ::testing::TestWithParam<Format> {};

// Every value of every channel position (all 2^8 or 2^16; a sample of 32-bit
// ones), the other channels random; the texel sits against a guard page so a
// read past its bytes faults.
TEST_P(Decode, MatchesReferenceForEveryStoredValue) {
  const Format& f = GetParam();
  GuardedBuffer buf(16);  // 16 bytes flush against the guard: aligned for 16-byte texels
  unsigned char* texel = buf.data() + 16 - f.bytes;
  std::mt19937 rng(1234);
  int w = channel_bytes(f.type);
  // One byte gives 256 values and two give 65536. Four-byte channels need the separate sample
  // count, because shifting a 32-bit one by 32 is undefined.
  uint64_t count = w == 4 ? 200000 : (1u << (8 * w));
  for (int k = 0; k < channels(f.order); ++k) {
    for (uint64_t v = 0; v < count; ++v) {
      // The whole texel is refilled on each pass, then channel k is overwritten. The fixed seed
      // makes a failing texel come back on the next run.
      for (int b = 0; b < f.bytes; ++b) texel[b] = uint8_t(rng());
      // The first 16 samples step through float specials: v = 0 is infinity, 1 to 3 are signaling
      // NaNs (0x7F900001 for 1), 4 to 7 quiet NaNs, and 8 to 15 wrap into the sign bit as negative
      // subnormals (0x80000008 for 8).
      uint32_t value = w == 4 ? (v < 16 ? 0x7F800000u + uint32_t(v) * 0x00100001u : uint32_t(rng())) : uint32_t(v);
      std::memcpy(texel + k * w, &value, w);
      tk_uint4 got = f.load_pixel(texel), want = reference(f, texel);
      ASSERT_TRUE(same_bits(got, want)) << f.name << " channel " << k << " value " << value << ": got "
                                        << lanes(got) << " want " << lanes(want);
      // The pointer may be null, and the check is then skipped. A scalar loader is held to lane 0
      // alone, after the change a float return can make to a NaN.
      if (f.load_value) ASSERT_EQ(u32(f.load_value(texel)), returned_as_float(want[0])) << f.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllFormats, Decode, ::testing::ValuesIn(all_formats()),
                         [](const auto& info) { return info.param.name; });

// Values that pin the choice of rule: multiplication vs division, the SNORM
// lower limit, sRGB alpha, channel order, half-float specials.
struct Pinned {
  const char* format;
  std::vector<uint8_t> bytes;
  // Bit patterns per output lane, for integer and float formats alike.
  uint32_t want[4];
};

// Stored 3 becomes 0x3C40C0C2 when multiplied by the rounded 1/255 but 0x3C40C0C1 as sRGB alpha,
// which is divided. Likewise 0x0101 gives 0x3B808081 in R and 0x3B808080 in RG. SNORM 0x80 is
// -128/127, raised to -1, so it matches 0x81.
const Pinned kPinned[] = {
    {"RGBA_UNORM_INT8", {0, 3, 128, 255}, {0x00000000, 0x3C40C0C2, 0x3F008081, 0x3F800000}},
    {"sRGBA_UNORM_INT8", {0, 255, 1, 3}, {0x00000000, 0x3F800000, 0x399F22B4, 0x3C40C0C1}},
    {"sBGRA_UNORM_INT8", {1, 0, 255, 3}, {0x3F800000, 0x00000000, 0x399F22B4, 0x3C40C0C1}},
    {"BGRA_UNORM_INT8", {0, 3, 255, 128}, {0x3F800000, 0x3C40C0C2, 0x00000000, 0x3F008081}},
    {"R_UNORM_INT16", {0x01, 0x01}, {0x3B808081, 0, 0, 0x3F800000}},
    {"RG_UNORM_INT16", {0x01, 0x01, 0x01, 0x01}, {0x3B808080, 0x3B808080, 0, 0x3F800000}},
    {"RGBA_SNORM_INT8", {0x80, 0x81, 0x01, 0x7F}, {0xBF800000, 0xBF800000, 0x3C010204, 0x3F800000}},
    {"R_SNORM_INT16", {0x00, 0x80}, {0xBF800000, 0, 0, 0x3F800000}},
    {"RGBA_SIGNED_INT8", {0x80, 0, 0, 0}, {0xFFFFFF80, 0, 0, 0}},
    {"RGBA_UNSIGNED_INT8", {0x80, 0, 0, 0}, {0x80, 0, 0, 0}},
    {"R_SIGNED_INT16", {0xFF, 0xFF}, {0xFFFFFFFF, 0, 0, 1}},
    {"RG_UNSIGNED_INT16", {0xFF, 0xFF, 0, 0}, {65535, 0, 0, 1}},
    {"RGBA_HALF_FLOAT", {0x01, 0x00, 0x00, 0x7C, 0x00, 0xFC, 0x00, 0x3C}, {0x33800000, 0x7F800000, 0xFF800000, 0x3F800000}},
    {"DEPTH_FLOAT", {0x01, 0x00, 0xC0, 0x7F}, {0x7FC00001, 0x3F800000, 0x3F800000, 0x3F800000}},
    {"A_FLOAT", {0x01, 0x00, 0xC0, 0x7F}, {0, 0, 0, 0x7FC00001}},
    {"INTENSITY_FLOAT", {0x01, 0x00, 0xC0, 0xFF}, {0xFFC00001, 0xFFC00001, 0xFFC00001, 0xFFC00001}},
    {"LUMINANCE_FLOAT", {0x01, 0x00, 0xC0, 0x7F}, {0x7FC00001, 0x7FC00001, 0x7FC00001, 0x3F800000}},
    {"DEPTH_UNORM_INT16", {0x01, 0x01}, {0x3B808081, 0x3F800000, 0x3F800000, 0x3F800000}},
};

TEST(Decode, PinnedValues) {
  for (const Pinned& p : kPinned) {
    const Format* f = nullptr;
    for (const Format& c : all_formats())
      if (c.name == p.format) f = &c;
    // A misspelled name in the table stops the test here, before the pointer is used.
    ASSERT_NE(f, nullptr) << p.format;
    alignas(16) unsigned char texel[16] = {};
    std::memcpy(texel, p.bytes.data(), p.bytes.size());
    tk_uint4 want = {p.want[0], p.want[1], p.want[2], p.want[3]};
    EXPECT_TRUE(same_bits(f->load_pixel(texel), want)) << p.format << ": " << lanes(f->load_pixel(texel));
  }
}

TEST(Decode, LuminancePostProcessSetsOnlyAlpha) {
  // A NaN with a payload and a negative zero show that the first three lanes pass through
  // unchanged; a float comparison would miss a lost zero sign.
  tk_float4 in = {0.25f, f32(0x7FC01234u), -0.0f, 7.0f};
  tk_uint4 out = __builtin_bit_cast(tk_uint4, luminance_post_process(in));
  tk_uint4 want = {0x3E800000u, 0x7FC01234u, 0x80000000u, 0x3F800000u};
  EXPECT_TRUE(same_bits(out, want)) << lanes(out);
}

TEST(SrgbTable, EqualsTheCurveEvaluatedInSinglePrecision) {
  for (uint32_t i = 0; i < 256; ++i)
    EXPECT_EQ(u32(read_imagef_sRGBA_UNORM_INT8_LUT[i]), srgb_entry(i)) << "entry " << i;
  // Literal bits catch an error shared by the table and srgb_entry. Entries 10 and 11 straddle the
  // 0.04045 threshold: 10/255 is about 0.0392 and takes the linear piece, 11/255 is about 0.0431
  // and takes the power.
  const std::pair<int, uint32_t> checks[] = {{0, 0}, {1, 0x399F22B4}, {2, 0x3A1F22B4}, {10, 0x3B46EB61},
                                             {11, 0x3B5B518D}, {64, 0x3D51FFEF}, {128, 0x3E5D0A8B},
                                             {200, 0x3F13DC53}, {254, 0x3F7DB8E0}, {255, 0x3F800000}};
  for (auto [i, bits] : checks) EXPECT_EQ(u32(read_imagef_sRGBA_UNORM_INT8_LUT[i]), bits) << "entry " << i;
  // The table must also start on a 64-byte boundary, which the value checks above cannot notice.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(read_imagef_sRGBA_UNORM_INT8_LUT) % 64, 0u);
}

}  // namespace
