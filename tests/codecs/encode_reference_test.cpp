// Every write entry against the per-lane reference over dense inputs, with
// canaries around the texel: exactly the texel's bytes change.
#include <gtest/gtest.h>


#include "codecs/encode_reference.h"

namespace tktest {
namespace {

void add_float(std::vector<uint32_t>& v, float f, int ulps) {
  for (int d = -ulps; d <= ulps; ++d) v.push_back(u32(f) + uint32_t(d));
}

// Zeros, subnormals, infinities, NaNs, huge values and the 32-bit integer limits.
void add_float_specials(std::vector<uint32_t>& v) {
  for (uint32_t b : {0x00000000u, 0x00000001u, 0x007FFFFFu, 0x00800000u, 0x7F800000u, 0x7FC00000u,
                     0x7F800001u, 0x7FBFFFFFu, 0x7FC12345u, 0x7F7FFFFFu})
    v.insert(v.end(), {b, b | 0x80000000u});
  for (float f : {1e30f, 2147483648.0f, 2147483520.0f, 4294967296.0f, 4294967040.0f, 1e10f, 0.5f, 1.0f, 2.0f,
                  65504.0f, 65520.0f, 70000.0f})
    v.insert(v.end(), {u32(f), u32(-f)});
}

// Codes k of a normalized type with the given scale: k / scale and the
// rounding tie (k + 0.5) / scale, each with its float neighbours.
void add_norm_codes(std::vector<uint32_t>& v, int lo, int hi, float scale) {
  for (int k = lo; k <= hi; ++k) {
    add_float(v, float(k) / scale, 1);
    add_float(v, (float(k) + 0.5f) / scale, 2);
  }
}

// The value of a finite non-negative binary16 code, by the format's definition.
float half_value(uint32_t h) {
  return h < 0x400 ? std::ldexp(float(h), -24) : std::ldexp(float((h & 0x3FF) | 0x400), int(h >> 10) - 25);
}

std::vector<uint32_t> inputs_for(const Format& f) {
  std::vector<uint32_t> v;
  std::mt19937 rng(1234);
  for (int i = 0; i < 4096; ++i) v.push_back(rng());
  if (is_float_class(f.type)) add_float_specials(v);
  if (is_srgb(f.order)) {
    add_norm_codes(v, 0, 255, 255.0f);  // the alpha channel's codes
    for (int k = 0; k < 256; ++k) {
      float e = read_imagef_sRGBA_UNORM_INT8_LUT[k];
      add_float(v, e, 2);
      if (k < 255) add_float(v, (e + read_imagef_sRGBA_UNORM_INT8_LUT[k + 1]) * 0.5f, 3);
    }
    for (uint32_t b = 0; b <= 0x3F800000u; b += 4093) v.push_back(b);  // all of [0, 1], sparsely
    return v;
  }
  switch (f.type) {
    case Type::UNSIGNED_INT8: case Type::UNSIGNED_INT16: case Type::UNSIGNED_INT32:
    case Type::SIGNED_INT8: case Type::SIGNED_INT16: case Type::SIGNED_INT32:
      for (int64_t i = -70000; i <= 70000; ++i) v.push_back(uint32_t(i));
      for (uint32_t b : {0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFFFFFEu, 0x7FFF8000u, 0xFFFF0000u})
        v.push_back(b);
      break;
    case Type::UNORM_INT8: add_norm_codes(v, 0, 255, 255.0f); break;
    case Type::UNORM_INT16: add_norm_codes(v, 0, 65535, 65535.0f); break;
    case Type::SNORM_INT8: add_norm_codes(v, -129, 128, 127.0f); break;
    case Type::SNORM_INT16: add_norm_codes(v, -32769, 32768, 32767.0f); break;
    case Type::HALF_FLOAT:
      // Every finite half h, the tie between h and its successor, and neighbours.
      for (uint32_t h = 0; h < 0x7C00; ++h) {
        float x = half_value(h), next = half_value(h + 1);
        for (float y : {x, (x + next) * 0.5f}) {
          add_float(v, y, 1);
          add_float(v, -y, 1);
        }
      }
      break;
    default: break;  // FLOAT: random bits and the specials
  }
  return v;
}

class WriteEntry : public ::testing::TestWithParam<Format> {};

TEST_P(WriteEntry, StoresTheReferenceBytesAndNothingElse) {
  const Format& f = GetParam();
  std::vector<uint32_t> in = inputs_for(f);
  alignas(16) uint8_t buffer[64];
  uint8_t expected[64];
  int failures = 0;
  for (size_t i = 0; i < in.size() && failures < 5; ++i) {
    uint32_t colour[4] = {in[i], in[(i + 1) % in.size()], in[(i + 2) % in.size()], in[(i + 3) % in.size()]};
    size_t at = f.bytes == 16 ? 16 : 16 + i % 16;  // 16-byte texels aligned, others at every offset
    uint8_t canary = uint8_t(0xA5 ^ i);
    std::memset(buffer, canary, sizeof buffer);
    std::memset(expected, canary, sizeof expected);
    std::vector<uint8_t> ref = ref_encode(f, colour);
    ASSERT_EQ(ref.size(), size_t(f.bytes));
    std::memcpy(expected + at, ref.data(), ref.size());
    f.write(colour, buffer + at);
    if (std::memcmp(buffer, expected, sizeof buffer) != 0) {
      ++failures;
      ADD_FAILURE() << f.name << " colour " << std::hex << colour[0] << " " << colour[1] << " " << colour[2] << " "
                    << colour[3] << "\n  stored   " << hex_bytes(buffer + at - 4, f.bytes + 8)
                    << "\n  expected " << hex_bytes(expected + at - 4, f.bytes + 8);
    }
  }
}

// The texel as the last bytes before a guard page, and as the first bytes
// after one; the canaries on the other side stay.
TEST_P(WriteEntry, TexelAgainstGuardPages) {
  const Format& f = GetParam();
  const uint32_t colour[4] = {u32(0.25f), u32(0.5f), u32(0.75f), u32(1.0f)};
  std::vector<uint8_t> ref = ref_encode(f, colour);
  for (bool at_end : {true, false}) {
    GuardedBuffer page(f.bytes, at_end);
    std::memset(page.data(), 0x5A, f.bytes);
    f.write(colour, page.data());
    EXPECT_EQ(hex_bytes(page.data(), f.bytes), hex_bytes(ref.data(), ref.size())) << f.name;
    EXPECT_TRUE(page.slack_intact()) << f.name << (at_end ? " before" : " after") << " the texel";
  }
}

INSTANTIATE_TEST_SUITE_P(AllFormats, WriteEntry, ::testing::ValuesIn(all_formats()),
                         [](const auto& info) { return format_param_name(info.param); });

}  // namespace
}  // namespace tktest
