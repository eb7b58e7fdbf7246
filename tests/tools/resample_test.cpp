// texelkit-resample magnifies a known image 2x as a plain reference of the
// filter and addressing mode predicts, channels filtered as stored
// (--alpha stored: no premultiplication).
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "tool_harness.h"

namespace {

using namespace tktools;

constexpr int kW = 8, kH = 4;

// Channel values are multiples of 16, so every 2x bilinear blend (weights
// products of 1/4 and 3/4) is a whole code and the comparison is exact.
Png known_image() {
  Png png;
  png.width = kW;
  png.height = kH;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      png.rgba.insert(png.rgba.end(), {uint8_t(32 * x), uint8_t(64 * y), uint8_t(16 * ((5 * x + 3 * y) % 16)),
                                       uint8_t(240 - 16 * ((x + y) % 4))});
  return png;
}

// Index on one axis of size n, -1 for the border.
int address(const std::string& mode, int i, int n) {
  if (mode == "NONE") return i >= 0 && i < n ? i : -1;
  if (mode == "REPEAT") return ((i % n) + n) % n;
  return i < 0 ? 0 : i >= n ? n - 1 : i;  // CLAMP_TO_EDGE
}

// Output pixel o of a 2x magnification samples at (o + 0.5) / 2 texels.
double expected(const Png& in, const std::string& filter, const std::string& mode, int ox, int oy, int c) {
  if (filter == "nearest") return in.at(ox / 2, oy / 2)[c];
  double value = 0;
  double cx = (ox + 0.5) / 2 - 0.5, cy = (oy + 0.5) / 2 - 0.5;
  int x0 = int(std::floor(cx)), y0 = int(std::floor(cy));
  double a = cx - x0, b = cy - y0;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      int x = address(mode, x0 + i, kW), y = address(mode, y0 + j, kH);
      double w = (i ? a : 1 - a) * (j ? b : 1 - b);
      if (x >= 0 && y >= 0) value += w * in.at(x, y)[c];  // the border is (0, 0, 0, 0)
    }
  return value;
}

struct Case {
  const char* filter;
  const char* address;
  const char* format;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.filter << " " << c.address << " " << c.format; }

class Resample2x : public ::testing::TestWithParam<Case> {};

TEST_P(Resample2x, MatchesTheReferenceAtEveryPixel) {
  const Case& c = GetParam();
  ScratchDir dir;
  Png in = known_image();
  save_png(dir.path("in.png"), in);
  RunResult run = run_tool(TK_RESAMPLE, {dir.path("in.png"), dir.path("out.png"), "--scale", "2", "--filter",
                                         c.filter, "--address", c.address, "--format", c.format,
                                         "--alpha", "stored"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("Mpixels/s"), std::string::npos) << run.err;
  Png out;
  ASSERT_TRUE(load_png(dir.path("out.png"), out));
  ASSERT_EQ(out.width, 2 * kW);
  ASSERT_EQ(out.height, 2 * kH);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      for (int ch = 0; ch < 4; ++ch)
        ASSERT_EQ(out.at(x, y)[ch], expected(in, c.filter, c.address, x, y, ch))
            << "pixel (" << x << ", " << y << ") channel " << ch;
}

INSTANTIATE_TEST_SUITE_P(
    FiltersAndModes, Resample2x,
    ::testing::Values(Case{"nearest", "CLAMP_TO_EDGE", "RGBA_UNORM_INT8"}, Case{"nearest", "REPEAT", "RGBA_HALF_FLOAT"},
                      Case{"linear", "CLAMP_TO_EDGE", "RGBA_UNORM_INT8"}, Case{"linear", "REPEAT", "RGBA_UNORM_INT16"},
                      Case{"linear", "NONE", "RGBA_FLOAT"}),
    [](const auto& info) {
      return std::string(info.param.filter) + "_" + info.param.address + "_" + info.param.format;
    });

}  // namespace
