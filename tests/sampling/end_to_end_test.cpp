// Float coordinate -> linear translation -> linear read, for every
// addressing mode, against the reference translation and the reference read
// with the reference decoders; the last texel ends flush against a guard page
// or the first begins flush after one.
#include <gtest/gtest.h>

#include <limits>

#include "coords/linear_reference.h"
#include "sampling/reference_decoders.h"

namespace {

int in_range(std::mt19937& rng, int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); }

float random_coordinate(std::mt19937& rng, bool normalized) {
  static const float specials[] = {0.0f, -0.0f, 0.5f, 1.0f, -1.0f, 2.0f, -1e-10f, 3.0e9f,
                                   std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  if (rng() % 5 == 0) return specials[rng() % (sizeof specials / sizeof *specials)];
  return normalized ? std::uniform_real_distribution<float>(-2.5f, 2.5f)(rng)
                    : std::uniform_real_distribution<float>(-3.0f, 9.0f)(rng);
}

// Images of 1, 2 and 3 dimensions; an axis the image lacks has size 1, pitch 0
// and coordinate 0.0, and is not selected by boundsMask.
TEST(EndToEnd, TranslationThenReadMatchesReference) {
  std::mt19937 rng(1234);
  const char* names[] = {"RGBA_UNORM_INT8", "R_FLOAT", "LUMINANCE_HALF_FLOAT", "INTENSITY_UNORM_INT16", "sBGRA_UNORM_INT8"};
  for (const char* name : names) {
    const tkref::Format& f = tkref::format_named(name);
    const tkref::Format reference = tkref::decoded_by_reference(f);
    for (int dim = 1; dim <= 3; ++dim)
      for (int mode = 0; mode < 6; ++mode)
        for (int iter = 0; iter < 400; ++iter) {
          int size[3] = {in_range(rng, 1, 6), dim >= 2 ? in_range(rng, 1, 5) : 1, dim == 3 ? in_range(rng, 1, 4) : 1};
          ImageDescriptor image = tktest::make_descriptor(size[0], size[1], size[2], f.bytes,
                                                          dim == 1 ? 0x000F : dim == 2 ? 0x00FF : 0x0FFF, f.bytes, 0);
          for (int i = dim; i < 3; ++i) image.pitch[i] = 0;
          size_t bytes = size_t((size[0] - 1) * image.pitch.x + (size[1] - 1) * image.pitch.y + (size[2] - 1) * image.pitch.z + f.bytes);
          tktest::GuardedBuffer buf(bytes, /*at_end=*/iter % 2 == 0);
          for (size_t i = 0; i < buf.size(); ++i) buf.data()[i] = uint8_t(rng());
          bool normalized = mode >= tkref::NONE_TRUE;
          tk_float4 coord = {0.0f, 0.0f, 0.0f, 0.0f};
          for (int i = 0; i < dim; ++i) coord[i] = random_coordinate(rng, normalized);

          alignas(16) tk_int4 c0, c1;
          tk_float4 w = tkref::translation_entry[mode](coord, &image, &c0, &c1);
          tkref::Lanes t = tkref::translate(tkref::Mode(mode), coord, image);
          tk_float4 want = tkref::read(reference, dim, true, t.lower, t.upper, t.weights, image, buf.data());
          tk_float4 got = f.read[dim - 1][1](c0, c1, w, &image, buf.data());
          ASSERT_TRUE(tkref::same_colour(got, want))
              << name << " " << dim << "D " << tkref::mode_name[mode] << " coord " << coord.x << " " << coord.y << " " << coord.z;
          // the modes that keep every corner inside need no bounds test
          bool finite = std::isfinite(coord.x) && std::isfinite(coord.y) && std::isfinite(coord.z) &&
                        std::fabs(coord.x) < 1e6f && std::fabs(coord.y) < 1e6f && std::fabs(coord.z) < 1e6f;
          if (mode != tkref::NONE_FALSE && mode != tkref::NONE_TRUE && finite) {
            want = tkref::read(reference, dim, false, t.lower, t.upper, t.weights, image, buf.data());
            got = f.read[dim - 1][0](c0, c1, w, &image, buf.data());
            ASSERT_TRUE(tkref::same_colour(got, want)) << name << " " << dim << "D NO_CLAMP " << tkref::mode_name[mode];
          }
        }
  }
}

}  // namespace
