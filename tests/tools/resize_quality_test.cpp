// What texelkit-resample computes, against plain per-lane references
// written here: premultiplied filtering of transparent edges, antialiased
// downscaling, 16-bit precision and filtering in linear light.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tool_harness.h"

namespace {

using namespace tktools;

// One channel of an image as doubles in code units.
using Channel = std::function<double(int x, int y)>;

int clamp_index(int i, int n) { return i < 0 ? 0 : i >= n ? n - 1 : i; }

// Bilinear filtering at the centre of output pixel (ox, oy) of an
// in_w x in_h -> out_w x out_h resize, CLAMP_TO_EDGE.
double bilinear(const Channel& v, int in_w, int in_h, int out_w, int out_h, int ox, int oy) {
  double cx = (ox + 0.5) * in_w / out_w - 0.5, cy = (oy + 0.5) * in_h / out_h - 0.5;
  int x0 = int(std::floor(cx)), y0 = int(std::floor(cy));
  double a = cx - x0, b = cy - y0, sum = 0;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i)
      sum += (i ? a : 1 - a) * (j ? b : 1 - b) * v(clamp_index(x0 + i, in_w), clamp_index(y0 + j, in_h));
  return sum;
}

// The mean of the f x f block of output pixel (ox, oy).
double box(const Channel& v, int f, int ox, int oy) {
  double sum = 0;
  for (int j = 0; j < f; ++j)
    for (int i = 0; i < f; ++i) sum += v(ox * f + i, oy * f + j);
  return sum / (f * f);
}

Png make_png(int w, int h, const std::function<void(int x, int y, uint8_t* rgba)>& pixel) {
  Png png;
  png.width = w;
  png.height = h;
  png.rgba.resize(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixel(x, y, &png.rgba[(size_t(y) * w + x) * 4]);
  return png;
}

// A small deterministic hash for test patterns.
uint32_t mix(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x9E3779B1u ^ b * 0x85EBCA77u ^ c * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h ^ (h >> 13);
}

Png resample(const Png& in, const std::vector<std::string>& options) {
  ScratchDir dir;
  save_png(dir.path("in.png"), in);
  std::vector<std::string> args{dir.path("in.png"), dir.path("out.png")};
  args.insert(args.end(), options.begin(), options.end());
  RunResult run = run_tool(TK_RESAMPLE, args);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  Png out;
  EXPECT_TRUE(load_png(dir.path("out.png"), out));
  return out;
}

// --- premultiplied alpha -------------------------------------------------

// Opaque colours next to transparent black, with a semi-transparent band:
// straight filtering darkens every blend of the two.
Png fringe_image() {
  return make_png(12, 10, [](int x, int y, uint8_t* p) {
    bool opaque = (x + y / 3) % 6 < 3;
    if (x == 5 || x == 11) {  // a semi-transparent green band
      p[0] = 0, p[1] = 255, p[2] = 40, p[3] = uint8_t(96 + 10 * y);
    } else if (opaque) {
      p[0] = 255, p[1] = uint8_t(40 * y), p[2] = uint8_t(200 - 16 * x), p[3] = 255;
    } else {
      p[0] = p[1] = p[2] = p[3] = 0;
    }
  });
}

struct AlphaCase {
  const char* format;
  bool quantized;  // the format stores premultiplied colour in 8-bit codes
};
void PrintTo(const AlphaCase& c, std::ostream* os) { *os << c.format; }

class PremultipliedAlpha : public ::testing::TestWithParam<AlphaCase> {};

// Every output pixel, premultiplied again, is within 1 code of a bilinear
// blend of premultiplied colour (as the format stores it) and alpha.
TEST_P(PremultipliedAlpha, LeavesNoFringeAtTransparentEdges) {
  const AlphaCase& c = GetParam();
  Png in = fringe_image();
  Png out = resample(in, {"--scale", "3", "--format", c.format, "--filter", "linear"});
  ASSERT_EQ(out.width, 36);
  ASSERT_EQ(out.height, 30);
  for (int ch = 0; ch < 4; ++ch) {
    Channel premultiplied = [&](int x, int y) {
      const uint8_t* p = in.at(x, y);
      if (ch == 3) return double(p[3]);
      double v = p[ch] * p[3] / 255.0;
      return c.quantized ? std::round(v) : v;
    };
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        const uint8_t* o = out.at(x, y);
        double expected = bilinear(premultiplied, in.width, in.height, out.width, out.height, x, y);
        double got = ch == 3 ? o[3] : o[ch] * o[3] / 255.0;
        ASSERT_NEAR(got, expected, 1.0 + 1e-3) << "pixel (" << x << ", " << y << ") channel " << ch;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, PremultipliedAlpha,
                         ::testing::Values(AlphaCase{"RGBA_UNORM_INT8", true}, AlphaCase{"RGBA_FLOAT", false},
                                           AlphaCase{"RGBA_HALF_FLOAT", false}),
                         [](const auto& info) { return std::string(info.param.format); });

// Inside the image, a magnification under CLAMP_TO_EDGE (decoded texels
// and the blend entry) gives every byte that NONE (the 2D reads) gives.
TEST(Magnification, BlendsAsTheReadsDo) {
  Png in = fringe_image();
  for (const char* format : {"RGBA_UNORM_INT8", "RGBA_UNORM_INT16", "RGBA_HALF_FLOAT", "RGBA_FLOAT",
                             "BGRA_UNORM_INT8", "sRGBA_UNORM_INT8"}) {
    Png clamped = resample(in, {"--scale", "3", "--format", format, "--filter", "linear"});
    Png none = resample(in, {"--scale", "3", "--format", format, "--filter", "linear", "--address", "NONE"});
    ASSERT_EQ(clamped.width, none.width);
    // Output pixel o samples at (o + 0.5) / 3 - 0.5 texels: both corners
    // lie inside for o = 2 .. 3n - 3.
    for (int y = 2; y <= 3 * in.height - 3; ++y)
      for (int x = 2; x <= 3 * in.width - 3; ++x)
        for (int ch = 0; ch < 4; ++ch)
          ASSERT_EQ(clamped.at(x, y)[ch], none.at(x, y)[ch])
              << format << " pixel (" << x << ", " << y << ") channel " << ch;
  }
}

// --- antialiased downscaling ---------------------------------------------

// Sharp detail a point-sampling reduction aliases: one-pixel checks and
// stripes, noise, and a smooth ramp; opaque.
Png detail_image(int n) {
  return make_png(n, n, [](int x, int y, uint8_t* p) {
    for (int ch = 0; ch < 3; ++ch) {
      int v;
      if (y < 16) v = ((x + y) & 1) ? 255 : 0;          // checkerboard
      else if (y < 32) v = (x % 3 == ch) ? 230 : 20;    // stripes, per channel
      else if (y < 64) v = mix(x, y, ch) & 0xFF;        // noise
      else v = (x * 2 + y + 60 * ch) & 0xFF;            // ramp
      p[ch] = uint8_t(v);
    }
    p[3] = 255;
  });
}

class AntialiasedDownscale : public ::testing::TestWithParam<int> {};

// Each output pixel is a nearest code of the mean of its f x f block (the
// area filter), on detail that point sampling would alias.
TEST_P(AntialiasedDownscale, MatchesTheAreaReference) {
  const int f = GetParam(), n = 96;
  Png in = detail_image(n);
  Png out = resample(in, {"--size", std::to_string(n / f) + "x" + std::to_string(n / f), "--filter", "linear"});
  ASSERT_EQ(out.width, n / f);
  ASSERT_EQ(out.height, n / f);
  for (int ch = 0; ch < 4; ++ch) {
    Channel v = [&](int x, int y) { return double(in.at(x, y)[ch]); };
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x)
        ASSERT_TRUE(is_nearest_code(out.at(x, y)[ch], box(v, f, x, y)))
            << "pixel (" << x << ", " << y << ") channel " << ch << ": expected " << box(v, f, x, y) << ", got "
            << int(out.at(x, y)[ch]);
  }
}

// Every factor is the exact area average, then rounded to a code.
INSTANTIATE_TEST_SUITE_P(Factors, AntialiasedDownscale, ::testing::Values(2, 3, 4, 8),
                         [](const auto& info) { return "by" + std::to_string(info.param); });

// The exact area average of output pixel (ox, oy) of an n x n -> m x m
// reduction: each texel weighs its overlap with [o r, (o + 1) r), r = n / m.
double area(const Channel& v, int n, int m, int ox, int oy) {
  const double r = double(n) / m;
  auto overlap = [&](int k, int o) { return std::max(0.0, std::min(k + 1.0, (o + 1) * r) - std::max(double(k), o * r)); };
  double sum = 0;
  for (int y = int(oy * r); y < n && y < (oy + 1) * r; ++y)
    for (int x = int(ox * r); x < n && x < (ox + 1) * r; ++x) sum += overlap(x, ox) * overlap(y, oy) * v(x, y);
  return sum / (r * r);
}

class AreaReduction : public ::testing::TestWithParam<int> {};

// Factors that are not whole: the texel pairs of an output pixel weigh
// unequally, and each output pixel is a nearest code of the exact area
// average (box, and linear's reduction).
TEST_P(AreaReduction, WeighsEachTexelByItsOverlap) {
  const int n = 96, m = GetParam();
  Png in = detail_image(n);
  for (const char* filter : {"box", "linear"}) {
    Png out = resample(in, {"--size", std::to_string(m) + "x" + std::to_string(m), "--filter", filter});
    ASSERT_EQ(out.width, m);
    for (int ch = 0; ch < 3; ++ch) {
      Channel v = [&](int x, int y) { return double(in.at(x, y)[ch]); };
      for (int y = 0; y < m; ++y)
        for (int x = 0; x < m; ++x)
          ASSERT_TRUE(is_nearest_code(out.at(x, y)[ch], area(v, n, m, x, y)))
              << filter << " pixel (" << x << ", " << y << ") channel " << ch << ": expected "
              << area(v, n, m, x, y) << ", got " << int(out.at(x, y)[ch]);
    }
  }
}

// 96 to 40, 28, 18 and 13: factors 2.4, 3.43, 5.33 and 7.38.
INSTANTIATE_TEST_SUITE_P(Factors, AreaReduction, ::testing::Values(40, 28, 18, 13),
                         [](const auto& info) { return "to" + std::to_string(info.param); });

// --- separable kernels -----------------------------------------------------

double kernel(const std::string& filter, double x) {
  x = std::fabs(x);
  if (filter == "bilinear") return x < 1 ? 1 - x : 0;
  if (filter == "bicubic") {  // a = -0.5
    if (x < 1) return 1.5 * x * x * x - 2.5 * x * x + 1;
    return x < 2 ? -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2 : 0;
  }
  auto sinc = [](double t) { return t == 0 ? 1.0 : std::sin(M_PI * t) / (M_PI * t); };
  return x < 3 ? sinc(x) * sinc(x / 3) : 0;  // lanczos3
}

double support(const std::string& filter) { return filter == "bilinear" ? 1 : filter == "bicubic" ? 2 : 3; }

// The weights of output pixel o of an n -> m axis: the kernel at each
// texel centre's distance from (o + 0.5) n / m, in texels over max(n / m,
// 1), normalized; texels outside clamp to the edge.
std::vector<std::pair<int, double>> weights(const std::string& filter, int n, int m, int o) {
  const double r = double(n) / m, s = std::max(r, 1.0), centre = (o + 0.5) * r;
  std::vector<std::pair<int, double>> taps;
  double sum = 0;
  for (int k = int(std::floor(centre - support(filter) * s)) - 1; k <= int(centre + support(filter) * s) + 1; ++k) {
    double w = kernel(filter, (k + 0.5 - centre) / s);
    if (w == 0) continue;
    taps.push_back({clamp_index(k, n), w});
    sum += w;
  }
  for (auto& t : taps) t.second /= sum;
  return taps;
}

struct KernelCase {
  const char* filter;
  int width, height;  // the output's, from 40 x 30
};
void PrintTo(const KernelCase& c, std::ostream* os) { *os << c.filter << " " << c.width << "x" << c.height; }

class SeparableKernel : public ::testing::TestWithParam<KernelCase> {};

// How a test image goes in: as RGBA (translucent on its right, or
// opaque), as an RGB or a grey file (rows taken as they arrive, in batches
// of 16 and 24 rows on one and three threads), or as a grey file stored a
// half turn round with an EXIF orientation that turns it back (held whole).
enum class Kind { Translucent, Opaque, Rgb, Grey, GreyTurned };
const char* kind_name(Kind kind) {
  const char* names[] = {"translucent", "opaque", "RGB", "grey", "grey turned"};
  return names[int(kind)];
}

// The image of `kind` as a PNG file, its pixels those of `pixel` once
// turned (grey: channel 0).
std::string kind_png(Kind kind, const Png& image) {
  if (kind == Kind::Translucent || kind == Kind::Opaque) {
    ScratchDir dir;
    save_png(dir.path("in.png"), image);
    return read_file(dir.path("in.png"));
  }
  const int w = image.width, h = image.height;
  const bool turned = kind == Kind::GreyTurned, rgb = kind == Kind::Rgb;
  std::string rows;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = turned ? image.at(w - 1 - x, h - 1 - y) : image.at(x, y);
      rows.append(reinterpret_cast<const char*>(p), rgb ? 3 : 1);
    }
  std::string png = png_bytes(w, h, 8, rgb ? 2 : 0, rows);
  return turned ? with_chunk(png, "eXIf", exif_block(3)) : png;
}

// Each output pixel, premultiplied, within 1 code of the kernel's sum over
// the premultiplied input (saturated to the codes), and its colour as
// written within 1 code of that sum over alpha, magnified and reduced.
// Bilinear rounds an opaque image's rows to codes after the pass across:
// half a code there and half a code at the end, no more than 1 code in all
// with weights that are never negative. The largest difference is printed.
TEST_P(SeparableKernel, MatchesTheKernelReference) {
  const KernelCase& c = GetParam();
  const int w = 40, h = 30;
  for (Kind kind : {Kind::Translucent, Kind::Opaque, Kind::Rgb, Kind::Grey, Kind::GreyTurned}) {
    const bool grey = kind == Kind::Grey || kind == Kind::GreyTurned;
    Png in = make_png(w, h, [&](int x, int y, uint8_t* p) {
      for (int ch = 0; ch < 3; ++ch) p[ch] = uint8_t(y < 10 ? ((x / 3 + y + ch) & 1) * 255 : mix(x, y, ch) & 0xFF);
      p[3] = uint8_t(x < 30 || kind != Kind::Translucent ? 255 : 40 + 20 * (x - 30));
      if (grey) p[1] = p[2] = p[0];
    });
    ScratchDir dir;
    write_file(dir.path("in.png"), kind_png(kind, in));
    std::vector<std::string> args{dir.path("in.png"), dir.path("out.png"), "--size",
                                  std::to_string(c.width) + "x" + std::to_string(c.height), "--filter", c.filter};
    if (kind == Kind::Rgb || kind == Kind::Grey) args.insert(args.end(), {"--threads", kind == Kind::Rgb ? "1" : "3"});
    RunResult run = run_tool(TK_RESAMPLE, args);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    if (grey) ASSERT_NE(run.err.find("R_UNORM_INT8"), std::string::npos) << "not through one channel: " << run.err;
    Png out;
    ASSERT_TRUE(load_png(dir.path("out.png"), out));
    ASSERT_EQ(out.width, c.width);
    ASSERT_EQ(out.height, c.height);
    double largest = 0;
    for (int oy = 0; oy < c.height; ++oy) {
      auto rows = weights(c.filter, h, c.height, oy);
      const double bound = 1.0 + 1e-3;
      for (int ox = 0; ox < c.width; ++ox) {
        auto columns = weights(c.filter, w, c.width, ox);
        for (int ch = 0; ch < 4; ++ch) {
          double sum = 0, alpha = 0;
          for (auto [y, wy] : rows)
            for (auto [x, wx] : columns) {
              const uint8_t* p = in.at(x, y);
              sum += wy * wx * (ch == 3 ? p[3] : p[ch] * p[3] / 255.0);
              alpha += wy * wx * p[3];
            }
          alpha = std::min(255.0, std::max(0.0, alpha));
          // Colour over alpha saturates at 1 before it is multiplied again.
          double expected = ch == 3 ? alpha : alpha > 0 ? std::min(alpha, std::max(0.0, sum)) : 0.0;
          const uint8_t* o = out.at(ox, oy);
          double got = ch == 3 ? o[3] : o[ch] * o[3] / 255.0;
          ASSERT_NEAR(got, expected, bound) << kind_name(kind) << " pixel (" << ox << ", " << oy << ") channel " << ch;
          largest = std::max(largest, std::fabs(got - expected));
          // A translucent pixel's colour as written, over its alpha, is
          // within 1 code too (faint pixels keep their colour); alpha 0
          // is written with colour 0.
          if (ch < 3 && alpha > 0 && o[3] > 0)
            ASSERT_NEAR(o[ch], std::min(1.0, std::max(0.0, sum / alpha)) * 255, bound)
                << kind_name(kind) << " pixel (" << ox << ", " << oy << ") channel " << ch << " over alpha";
        }
      }
    }
    std::printf("%s %dx%d %s: largest difference %.3f codes\n", c.filter, c.width, c.height, kind_name(kind), largest);
  }
}

// Bilinear on an opaque image rounds its rows across and then its output,
// halves up both times: at x2 (weights 1/4 and 3/4, many exact halves) the
// output is that two-pass integer reference to the byte.
TEST(BilinearRounding, HalvesRoundUpInBothPasses) {
  const int w = 24, h = 16;
  Png in = make_png(w, h, [](int x, int y, uint8_t* p) {
    for (int ch = 0; ch < 3; ++ch) p[ch] = uint8_t(mix(x, y, ch) & 0xFF);
    p[3] = 255;
  });
  Png out = resample(in, {"--scale", "2", "--filter", "bilinear"});
  ASSERT_EQ(out.width, 2 * w);
  for (int ch = 0; ch < 3; ++ch) {
    // Across: each source row to the output's width, rounded.
    std::vector<double> across(size_t(h) * 2 * w);
    for (int y = 0; y < h; ++y)
      for (int ox = 0; ox < 2 * w; ++ox) {
        double sum = 0;
        for (auto [x, wx] : weights("bilinear", w, 2 * w, ox)) sum += wx * in.at(x, y)[ch];
        across[size_t(y) * 2 * w + ox] = std::floor(sum + 0.5);
      }
    for (int oy = 0; oy < 2 * h; ++oy)
      for (int ox = 0; ox < 2 * w; ++ox) {
        double sum = 0;
        for (auto [y, wy] : weights("bilinear", h, 2 * h, oy)) sum += wy * across[size_t(y) * 2 * w + ox];
        ASSERT_EQ(out.at(ox, oy)[ch], std::floor(sum + 0.5)) << "pixel (" << ox << ", " << oy << ") channel " << ch;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Filters, SeparableKernel,
    ::testing::Values(KernelCase{"bilinear", 100, 75}, KernelCase{"bilinear", 12, 9}, KernelCase{"bicubic", 100, 75},
                      KernelCase{"bicubic", 12, 9}, KernelCase{"bicubic", 40, 30}, KernelCase{"lanczos3", 100, 75},
                      KernelCase{"lanczos3", 12, 9}, KernelCase{"lanczos3", 57, 13}),
    [](const auto& info) {
      return std::string(info.param.filter) + "_" + std::to_string(info.param.width) + "x" +
             std::to_string(info.param.height);
    });

// --- 16-bit precision ----------------------------------------------------

struct Image16 {
  int width, height;
  std::vector<uint16_t> rgb;  // the file's samples
};

// Codes that 8 bits cannot carry (no multiples of 257), RGB without alpha.
Image16 image16(int w, int h) {
  Image16 image{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int ch = 0; ch < 3; ++ch) image.rgb.push_back(uint16_t(mix(x, y, ch + 7) & 0xFFFF));
  return image;
}

std::string big_endian_rows(const Image16& image) {
  std::string rows;
  for (uint16_t v : image.rgb) rows += {char(v >> 8), char(v & 0xFF)};
  return rows;
}

TEST(SixteenBit, RoundTripsAndFiltersAtFullPrecision) {
  ScratchDir dir;
  Image16 in = image16(7, 5);
  write_file(dir.path("in.png"), png_bytes(in.width, in.height, 16, 2, big_endian_rows(in)));
  for (int scale : {1, 2}) {
    RunResult run = run_tool(TK_RESAMPLE, {dir.path("in.png"), dir.path("out.png"), "--scale", std::to_string(scale),
                                           "--filter", "linear"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(read_file(dir.path("out.png"))[24], 16) << "the output is not a 16-bit PNG";
    int w, h;
    std::vector<uint16_t> out;
    ASSERT_TRUE(load_png16(dir.path("out.png"), w, h, out));
    ASSERT_EQ(w, in.width * scale);
    ASSERT_EQ(h, in.height * scale);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint16_t* o = &out[(size_t(y) * w + x) * 4];
        EXPECT_EQ(o[3], 65535);
        for (int ch = 0; ch < 3; ++ch) {
          Channel v = [&](int sx, int sy) { return double(in.rgb[(size_t(sy) * in.width + sx) * 3 + ch]); };
          double expected = bilinear(v, in.width, in.height, w, h, x, y);
          if (scale == 1) ASSERT_EQ(o[ch], expected) << "pixel (" << x << ", " << y << ") channel " << ch;
          ASSERT_NEAR(o[ch], expected, 0.5 + 0.02) << "pixel (" << x << ", " << y << ") channel " << ch;
        }
      }
  }
}

// --- linear light ----------------------------------------------------------

double srgb_to_linear(double code) {
  double c = code / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double linear_to_srgb(double l) {
  return 255.0 * (l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055);
}

// Halving and doubling with --linear-light average and blend the decoded
// values: the output is the sRGB encoding of the linear-light result.
TEST(LinearLight, FiltersTheDecodedValues) {
  Png in = make_png(16, 8, [](int x, int y, uint8_t* p) {
    for (int ch = 0; ch < 3; ++ch) p[ch] = uint8_t(((x + y) & 1) ? mix(x, y, ch) & 0xFF : 255 - ch * 100);
    p[3] = 255;
  });
  for (const char* scale : {"0.5", "2"}) {
    Png out = resample(in, {"--linear-light", "--scale", scale, "--filter", "linear"});
    for (int ch = 0; ch < 3; ++ch) {
      Channel linear = [&](int x, int y) { return srgb_to_linear(in.at(x, y)[ch]); };
      for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
          double l = out.width < in.width ? box(linear, 2, x, y)
                                          : bilinear(linear, in.width, in.height, out.width, out.height, x, y);
          // Within the nearest code, with a little room for the library's
          // sRGB encoding and, halving, the level's own rounding.
          ASSERT_NEAR(out.at(x, y)[ch], linear_to_srgb(l), 0.5 + 0.1)
              << "scale " << scale << " pixel (" << x << ", " << y << ") channel " << ch;
        }
    }
  }
}

}  // namespace
