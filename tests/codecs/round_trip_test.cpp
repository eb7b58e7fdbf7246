// decode(encode): for every code of every 8- and 16-bit format, writing the
// colour that load_pixel returns stores the same code again.
#include <gtest/gtest.h>

#include "codecs/encode_reference.h"

namespace tktest {
namespace {

// The code that writing the decoded colour of `code` stores. Two classes of
// codes do not come back unchanged, by the formats' rules:
//  - the most negative SNORM code decodes to -1.0, which stores -127 / -32767;
//  - a signalling half NaN decodes to a quiet NaN, which stores the quiet code.
uint32_t expected_code(Type t, uint32_t code) {
  if (t == Type::SNORM_INT8 && code == 0x80) return 0x81;
  if (t == Type::SNORM_INT16 && code == 0x8000) return 0x8001;
  if (t == Type::HALF_FLOAT && (code & 0x7C00) == 0x7C00 && (code & 0x3FF)) return code | 0x200;
  return code;
}

class RoundTrip : public ::testing::TestWithParam<Format> {};

TEST_P(RoundTrip, EveryCodeComesBack) {
  const Format& f = GetParam();
  const int width = channel_bytes(f.type), channels = f.bytes / width;
  const uint32_t codes = 1u << (8 * width);
  int failures = 0;
  for (uint32_t code = 0; code < codes && failures < 5; ++code) {
    // Channel j holds code + j * 0x35: every channel sees every code, each with different neighbours.
    alignas(16) uint8_t texel[16] = {}, again[16] = {}, expected[16] = {};
    for (int j = 0; j < channels; ++j) {
      uint32_t c = (code + uint32_t(j) * 0x35) % codes, e = expected_code(f.type, c);
      std::memcpy(texel + j * width, &c, width);
      std::memcpy(expected + j * width, &e, width);
    }
    uint32_t colour[4];
    f.load(texel, colour);
    f.write(colour, again);
    if (std::memcmp(again, expected, f.bytes) != 0) {
      ++failures;
      ADD_FAILURE() << f.name << " texel " << hex_bytes(texel, f.bytes) << " stored " << hex_bytes(again, f.bytes);
    }
  }
}

std::vector<Format> narrow_formats() {
  std::vector<Format> v;
  for (auto& f : all_formats())
    if (channel_bytes(f.type) <= 2) v.push_back(f);
  return v;
}

INSTANTIATE_TEST_SUITE_P(NarrowFormats, RoundTrip, ::testing::ValuesIn(narrow_formats()),
                         [](const auto& info) { return format_param_name(info.param); });

}  // namespace
}  // namespace tktest
