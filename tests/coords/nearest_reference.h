// Per-lane reference of the nearest translations, the entry table, and a
// source of awkward float coordinates, shared with the read tests.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "support/test_image.h"

namespace tkref {

// Gives the expected texel index of the nearest translations and the means to test them: a table
// of entries, descriptors with garbage in unused fields, and a seeded source of difficult
// coordinates. A test builds a descriptor with sized(), draws a coordinate from CoordSource, runs
// it through each row of kTranslations and compares with translate(). lanes() turns vectors into
// arrays for that comparison. linear_reference.h defines Mode and Translation in the same
// namespace, so one source file cannot include both headers.
enum class Mode { NONE, CLAMP_TO_EDGE, REPEAT, MIRRORED_REPEAT };

using tktest::convert_integral;

// REPEAT and MIRRORED_REPEAT scale by size_f whatever `normalized` says; the table lists them only
// as normalized.
inline int32_t translate_lane(Mode mode, bool normalized, float s, float size_f, int32_t max_coord) {
  float u = normalized ? s * size_f : s;
  switch (mode) {
    case Mode::NONE: return convert_integral(std::floor(u));
    // The lower limit is applied last, so an empty axis with max_coord -1 still gives 0.
    case Mode::CLAMP_TO_EDGE: return std::max(std::min(convert_integral(std::floor(u)), max_coord), 0);
    case Mode::REPEAT: {
      float f = s - std::floor(s);
      int32_t i = convert_integral(std::floor(f * size_f));
      // For s = -1e-10 the fraction rounds to 1.0, so at size 8 i is 8, which is past the end and
      // becomes 0.
      return i > max_coord ? 0 : i;
    }
    case Mode::MIRRORED_REPEAT: {
      // m is the nearest even whole number: s = 1.25 gives m = 2, distance 0.75 and, at size 8,
      // index 6.
      float m = 2.0f * std::rint(s * 0.5f);
      int32_t i = convert_integral(std::floor(std::fabs(m - s) * size_f));
      return std::min(i, max_coord);
    }
  }
  return 0;
}

inline tk_int4 translate(Mode mode, bool normalized, tk_float4 s, const ImageDescriptor& image) {
  tk_int4 r;
  for (int i = 0; i < 4; ++i) r[i] = translate_lane(mode, normalized, s[i], image.sizeF[i], image.maxCoord[i]);
  return r;
}

inline std::array<int32_t, 4> lanes(tk_int4 v) { return {v[0], v[1], v[2], v[3]}; }
inline std::array<uint32_t, 4> lanes(tk_uint4 v) { return {v[0], v[1], v[2], v[3]}; }
// Floats are compared as bits, so a NaN can equal itself and -0.0 differs from 0.0.
inline std::array<uint32_t, 4> lanes(tk_float4 v) {
  return {tktest::u32(v[0]), tktest::u32(v[1]), tktest::u32(v[2]), tktest::u32(v[3])};
}

struct Translation {
  const char* name;
  Mode mode;
  bool normalized;
  tk_int4 (*get)(tk_float4, const ImageDescriptor*);
  tk_float4 (*store)(tk_float4, const ImageDescriptor*, tk_int4*);
};

// NORM is pasted into the entry names while NORMALIZED fills the bool: REPEAT, TRUE, true names
// trans_coord_float_REPEAT_TRUE_NEAREST.
#define TKREF_ENTRY(MODE, NORM, NORMALIZED)                                      \
  Translation {                                                                 \
    #MODE "_" #NORM, Mode::MODE, NORMALIZED, trans_coord_float_##MODE##_##NORM##_NEAREST, \
        trans_coord_float_float_##MODE##_##NORM##_NEAREST                        \
  }
inline const Translation kTranslations[] = {
    TKREF_ENTRY(NONE, FALSE, false),          TKREF_ENTRY(NONE, TRUE, true),
    TKREF_ENTRY(CLAMP_TO_EDGE, FALSE, false), TKREF_ENTRY(CLAMP_TO_EDGE, TRUE, true),
    TKREF_ENTRY(REPEAT, TRUE, true),          TKREF_ENTRY(MIRRORED_REPEAT, TRUE, true),
};
#undef TKREF_ENTRY

// A descriptor whose four lanes have the given sizes; every other byte is garbage.
inline ImageDescriptor sized(tk_int4 size) {
  ImageDescriptor image;
  // Must come before the fields are set; an entry that reads any other field then gets garbage.
  std::memset(&image, 0xA5, sizeof image);
  image.size = size;
  image.maxCoord = size - 1;
  image.sizeF = __builtin_convertvector(size, tk_float4);
  return image;
}

// Coordinates mixing ordinary values, signed zeros, subnormals, neighbours
// of integers and half-integers (in texel and in normalized units), huge
// values, infinities and NaNs, drawn independently per lane.
class CoordSource {
 public:
  explicit CoordSource(uint32_t seed) : rng_(seed) {}

  float lane(float size_f) {
    auto pick = [&](int n) { return int(rng_() % uint32_t(n)); };
    float sign = pick(2) ? -1.0f : 1.0f;
    float k = float(pick(41) - 20);
    switch (pick(10)) {
      case 0: return std::uniform_real_distribution<float>(-20.0f, 20.0f)(rng_);
      case 1: return std::uniform_real_distribution<float>(-1.5f, 1.5f)(rng_);
      case 2: return sign * 0.0f;
      case 3: return tktest::f32((pick(2) ? 0x80000000u : 0u) | (rng_() & 0x007FFFFFu));  // subnormal
      case 4: return neighbour(pick(2) ? k : k + 0.5f);
      case 5: return neighbour(size_f > 0.0f ? k / size_f : k);  // lands next to a texel edge once scaled
      // At least 2^20 and below 2^120, so still finite.
      case 6: return sign * std::ldexp(1.0f + float(pick(1024)) / 1024.0f, 20 + pick(100));  // huge
      case 7: {
        static const float edges[] = {2147483520.0f, 2147483648.0f, -2147483648.0f, -2147483904.0f,
                                      3.0e9f, 16777216.0f, 16777217.0f, -1.0e-10f, 1.0e-30f, 0.99999994f};
        return sign * edges[pick(10)];
      }
      case 8: return sign * INFINITY;
      default: {  // quiet and signalling NaNs of both signs
        // The payload is never 0, which would turn a signalling NaN into an infinity, and it stays
        // below the quiet bit 0x00400000.
        uint32_t payload = 1 + (rng_() & 0x003FFFFEu);
        return tktest::f32((pick(2) ? 0xFF800000u : 0x7F800000u) | (pick(2) ? 0x00400000u : 0u) | payload);
      }
    }
  }

  tk_float4 next(const ImageDescriptor& image) {
    tk_float4 c;
    for (int i = 0; i < 4; ++i) c[i] = lane(image.sizeF[i]);
    return c;
  }

 private:
  // A step of one float across a whole number changes the floor: 3.0 gives 3, the float just below
  // it gives 2.
  float neighbour(float v) {
    switch (rng_() % 3) {
      case 0: return std::nextafter(v, -INFINITY);
      case 1: return v;
      default: return std::nextafter(v, INFINITY);
    }
  }
  std::mt19937 rng_;
};

}  // namespace tkref
