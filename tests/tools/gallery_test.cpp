// The gallery sheet holds, at every panel pixel, the colour that a plain
// reference of the panel's sampler predicts for the embedded texture, and
// in the format strip the gradient after each format's quantization.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gallery/gallery_layout.h"
#include "support/formats.h"
#include "tool_harness.h"

namespace {

using namespace tktools;

constexpr int N = gallery::kTextureSize;

class GallerySheet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new ScratchDir;
    std::string out = dir_->path("sheet.png");
    RunResult run = run_tool(TK_GALLERY, {"--out", out});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, out + "\n");
    ASSERT_TRUE(load_png(out, sheet_));
  }
  static void TearDownTestSuite() { delete dir_; }

  static const uint8_t* panel_pixel(int panel, int px, int py) {
    return sheet_.at(gallery::panel_x(panel) + px, gallery::panel_y(panel) + py);
  }

  static ScratchDir* dir_;
  static Png sheet_;
};
ScratchDir* GallerySheet::dir_;
Png GallerySheet::sheet_;

bool is(const char* mode, const char* name) { return std::strcmp(mode, name) == 0; }
int wrap(int i, int n) { return ((i % n) + n) % n; }

// Texel index on one axis for the coordinate s, -1 for the border: the
// addressing modes as their definitions read, on the unscaled floor.
int nearest_index(const gallery::Panel& p, double s) {
  int i = int(std::floor(p.normalized ? s * N : s));
  if (is(p.address, "NONE")) return i >= 0 && i < N ? i : -1;
  if (is(p.address, "CLAMP_TO_EDGE")) return i < 0 ? 0 : i >= N ? N - 1 : i;
  if (is(p.address, "REPEAT")) return wrap(i, N);
  int k = wrap(i, 2 * N);  // MIRRORED_REPEAT: forwards, then backwards
  return k < N ? k : 2 * N - 1 - k;
}

// The two texels on one axis (-1 for the border) and their weights.
struct Taps {
  int index[2];
  double weight[2];
};

Taps linear_taps(const gallery::Panel& p, double s) {
  double u = p.normalized ? s * N : s;
  if (is(p.address, "MIRRORED_REPEAT")) {  // reflect the coordinate, then clamp the corners
    u = std::fmod(u, 2.0 * N);
    if (u < 0) u += 2.0 * N;
    if (u > N) u = 2.0 * N - u;
  }
  double c = u - 0.5;
  int i0 = int(std::floor(c));
  double a = c - i0;
  Taps taps{{i0, i0 + 1}, {1.0 - a, a}};
  for (int& i : taps.index) {
    if (is(p.address, "NONE")) i = i >= 0 && i < N ? i : -1;
    else if (is(p.address, "REPEAT")) i = wrap(i, N);
    else i = i < 0 ? 0 : i >= N ? N - 1 : i;
  }
  return taps;
}

// Texel bytes; the border of an RGBA image is (0, 0, 0, 0).
void texel(int x, int y, uint8_t out[4]) {
  if (x < 0 || y < 0) std::memset(out, 0, 4);
  else gallery::texture_texel(x, y, out);
}

// The exact bilinear value of channel c in code units.
double bilinear(const Taps& x, const Taps& y, int c) {
  double value = 0;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      uint8_t t[4];
      texel(x.index[i], y.index[j], t);
      value += x.weight[i] * y.weight[j] * t[c];
    }
  return value;
}

// The codes the sampled colour is stored as, in the single-precision steps
// a linear read and an RGBA_UNORM_INT8 write take: texels decoded as
// byte x (float nearest 1/255); weights (1-a)(1-b) etc.; the sum started
// with the x-upper corner and continued with fused multiply-adds in the
// order T00, T01, T11; then times 255, clamped, rounded to nearest even.
// Many panel pixels lie exactly half-way between two codes (weights are
// multiples of 1/16), where only these steps decide the code.
void blend(const Taps& x, const Taps& y, uint8_t out[4]) {
  const float k8 = 0.003921568859368563f;
  float a = float(x.weight[1]), b = float(y.weight[1]);
  float w00 = (1.0f - a) * (1.0f - b), w10 = a * (1.0f - b), w01 = (1.0f - a) * b, w11 = a * b;
  uint8_t t00[4], t10[4], t01[4], t11[4];
  texel(x.index[0], y.index[0], t00);
  texel(x.index[1], y.index[0], t10);
  texel(x.index[0], y.index[1], t01);
  texel(x.index[1], y.index[1], t11);
  for (int c = 0; c < 4; ++c) {
    float acc = w10 * (float(t10[c]) * k8);
    acc = std::fmaf(w00, float(t00[c]) * k8, acc);
    acc = std::fmaf(w01, float(t01[c]) * k8, acc);
    acc = std::fmaf(w11, float(t11[c]) * k8, acc);
    float v = std::fmin(std::fmax(acc * 255.0f, 0.0f), 255.0f);
    out[c] = uint8_t(std::nearbyint(v));
  }
}

std::string describe(int panel, int px, int py) {
  const gallery::Panel& p = gallery::kPanels[panel];
  return std::string(p.address) + (p.normalized ? " normalized " : " texel units ") +
         (p.linear ? "linear" : "nearest") + " at panel pixel (" + std::to_string(px) + ", " +
         std::to_string(py) + ")";
}

TEST_F(GallerySheet, HasTheLayoutSize) {
  EXPECT_EQ(sheet_.width, gallery::kSheetWidth);
  EXPECT_EQ(sheet_.height, gallery::kSheetHeight);
}

// Pixel centres never fall on a texel edge (coordinates are (p + 0.5) / 128
// image widths from -0.5), so the reference's floor is never ambiguous. A
// linear pixel must hold exactly the single-precision blend, which must in
// turn be a nearest code of the exact bilinear value.
TEST_F(GallerySheet, EveryPanelPixelMatchesTheReference) {
  for (int panel = 0; panel < gallery::kPanelCount; ++panel) {
    const gallery::Panel& p = gallery::kPanels[panel];
    int mismatches = 0;
    for (int py = 0; py < gallery::kPanelSize; ++py)
      for (int px = 0; px < gallery::kPanelSize; ++px) {
        double sx = gallery::panel_coord(px, p.normalized), sy = gallery::panel_coord(py, p.normalized);
        const uint8_t* got = panel_pixel(panel, px, py);
        bool ok = true;
        if (!p.linear) {
          uint8_t want[4];
          int tx = nearest_index(p, sx), ty = nearest_index(p, sy);
          texel(tx, ty, want);
          ok = std::memcmp(got, want, 4) == 0;
        } else {
          Taps x = linear_taps(p, sx), y = linear_taps(p, sy);
          uint8_t want[4];
          blend(x, y, want);
          ok = std::memcmp(got, want, 4) == 0;
          for (int c = 0; c < 4; ++c) ok = ok && is_nearest_code(got[c], bilinear(x, y, c));
        }
        if (!ok && mismatches++ == 0)
          ADD_FAILURE() << describe(panel, px, py) << ": got (" << int(got[0]) << ", " << int(got[1]) << ", "
                        << int(got[2]) << ", " << int(got[3]) << ")";
      }
    EXPECT_EQ(mismatches, 0) << "panel " << panel;
  }
}

// A few pixels worked out by hand, so that the reference above cannot share
// a mistake with the tool unnoticed: panel, pixel, texel (-1: border).
TEST_F(GallerySheet, HandPickedNearestPixels) {
  struct Case {
    int panel, px, py, tx, ty;
  } cases[] = {
      {0, 0, 0, -1, -1},      // NONE: u = -7.94, the border
      {0, 64, 64, 0, 0},      // u = 0.0625
      {0, 191, 191, 15, 15},  // u = 15.94
      {0, 192, 100, -1, -1},  // u = 16.06 in x
      {2, 64, 191, 0, 15},    // texel units give the same texels
      {4, 0, 255, 0, 15},     // CLAMP_TO_EDGE: both ends held
      {8, 0, 0, 8, 8},        // REPEAT: -7.94 wraps to 8.06
      {8, 200, 10, 1, 9},     // 17.06 -> 1, -6.69 -> 9
      {10, 0, 0, 7, 7},       // MIRRORED_REPEAT: -7.94 mirrors to 7.94
      {10, 255, 255, 8, 8},   // 23.94 mirrors to 8.06
  };
  for (const Case& c : cases) {
    uint8_t want[4];
    texel(c.tx, c.ty, want);
    EXPECT_EQ(std::memcmp(panel_pixel(c.panel, c.px, c.py), want, 4), 0) << describe(c.panel, c.px, c.py);
  }
}

// ---- format strip ------------------------------------------------------------

double quantize(const std::string& type, double v) {
  if (type == "UNORM_INT8") return std::nearbyint(v * 255) / 255;
  if (type == "UNORM_INT16") return std::nearbyint(v * 65535) / 65535;
  if (type == "SNORM_INT8") return std::nearbyint(v * 127) / 127;
  if (type == "SNORM_INT16") return std::nearbyint(v * 32767) / 32767;
  if (type == "HALF_FLOAT") {  // 11 significant bits; the strip has no subnormal values but 0
    if (v == 0) return 0;
    double step = std::ldexp(1.0, std::ilogb(v) - 10);
    return std::nearbyint(v / step) * step;
  }
  return v;  // FLOAT
}

double srgb_decode(int code) {
  double c = code / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// sRGB stores the code whose decoded value is nearest; `second` is the
// runner-up when the two are too close for double and single precision to
// agree, else the same code.
void srgb_round_trip(double v, double& best, double& second) {
  int first = 0, other = 0;
  for (int k = 1; k < 256; ++k)
    if (std::fabs(srgb_decode(k) - v) < std::fabs(srgb_decode(first) - v)) first = k;
  other = first;
  for (int k : {first - 1, first + 1})
    if (k >= 0 && k < 256 && std::fabs(std::fabs(srgb_decode(k) - v) - std::fabs(srgb_decode(first) - v)) < 1e-6)
      other = k;
  best = srgb_decode(first);
  second = srgb_decode(other);
}

// The colour a read returns after strip_colour(x) went through `format`,
// as lower and upper candidates (equal unless sRGB leaves a choice).
void round_trip(const std::string& format, int x, double lo[4], double hi[4]) {
  float in[4];
  gallery::strip_colour(x, in);
  const tktest::Format& f = tktest::format_named(format);
  std::string type = format.substr(format.find('_') + 1);
  double q[4], q2[4];
  for (int c = 0; c < 4; ++c) q[c] = q2[c] = quantize(type, in[c]);
  if (f.srgb())
    for (int c = 0; c < 3; ++c) srgb_round_trip(in[c], q[c], q2[c]);
  // Lane c of the read comes from stored channel src.lane[c] (or is 0 or 1),
  // which the write filled from colour lane stored[channel].
  const tktest::LaneSources src = tktest::lane_sources(f.order);
  const std::vector<int> stored = tktest::stored_lanes(f.order);
  for (const auto& [out, quantized] : {std::pair{lo, q}, std::pair{hi, q2}})
    for (int c = 0; c < 4; ++c) {
      int k = src.lane[c];
      double result = k == tktest::kLaneZero ? 0 : k == tktest::kLaneOne ? 1 : quantized[stored[size_t(k)]];
      out[c] = result * 255;
    }
}

TEST_F(GallerySheet, FormatStripHoldsEachFormatsRoundTrip) {
  for (int i = 0; i < gallery::kStripCount; ++i) {
    std::string format = gallery::kStripFormats[i];
    int mismatches = 0;
    for (int x = 0; x < gallery::kStripWidth; ++x)
      for (int y : {0, gallery::kStripRowHeight - 1}) {
        double lo[4], hi[4];
        round_trip(format, x, lo, hi);
        const uint8_t* got = sheet_.at(gallery::strip_x(i) + x, gallery::strip_y(i) + y);
        for (int c = 0; c < 4; ++c)
          if (got[c] != std::lround(lo[c]) && got[c] != std::lround(hi[c]) && mismatches++ == 0)
            ADD_FAILURE() << format << " column " << x << " channel " << c << ": got " << int(got[c])
                          << ", expected " << lo[c];
      }
    EXPECT_EQ(mismatches, 0) << format;
  }
}

}  // namespace
