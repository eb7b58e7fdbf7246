// Per-lane reference of the linear translation, written lane by lane from the
// rules: scale, half-texel offset, floor, corners, weight, mode's corner rule.
#pragma once

#include <cmath>
#include <cstdint>

#include "support/test_image.h"

namespace tkref {

// Works out, one lane at a time in scalar code, the two corners and the weights that the six
// linear translation entries must give. translate() first brings the coordinate to texel units by
// mode, then floors it and takes the weight, and last applies the mode's corner rule. Tests call
// an entry through translation_entry and compare it with translate(). Both tables are indexed by
// Mode, so their order must follow the enumerators.
enum Mode { NONE_FALSE, CLAMP_TO_EDGE_FALSE, NONE_TRUE, CLAMP_TO_EDGE_TRUE, REPEAT_TRUE, MIRRORED_REPEAT_TRUE };

using Translation = tk_float4 (*)(tk_float4, const ImageDescriptor*, tk_int4*, tk_int4*);
inline const Translation translation_entry[] = {
    trans_coord_float_float_NONE_FALSE_LINEAR,    trans_coord_float_float_CLAMP_TO_EDGE_FALSE_LINEAR,
    trans_coord_float_float_NONE_TRUE_LINEAR,     trans_coord_float_float_CLAMP_TO_EDGE_TRUE_LINEAR,
    trans_coord_float_float_REPEAT_TRUE_LINEAR,   trans_coord_float_float_MIRRORED_REPEAT_TRUE_LINEAR,
};
inline const char* const mode_name[] = {"NONE_FALSE", "CLAMP_TO_EDGE_FALSE", "NONE_TRUE",
                                        "CLAMP_TO_EDGE_TRUE", "REPEAT_TRUE", "MIRRORED_REPEAT_TRUE"};

// Adds as unsigned so that overflow wraps instead of being undefined: 2147483647 + 1 gives
// -2147483648.
inline int32_t wrap_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

struct Lanes {
  tk_int4 lower, upper;
  tk_float4 weights;
};

inline Lanes translate(Mode mode, tk_float4 coord, const ImageDescriptor& image) {
  Lanes r;
  for (int i = 0; i < 4; ++i) {
    float s = coord[i], u;
    switch (mode) {
      case NONE_FALSE: case CLAMP_TO_EDGE_FALSE: u = s; break;
      case NONE_TRUE: case CLAMP_TO_EDGE_TRUE: u = s * image.sizeF[i]; break;
      case REPEAT_TRUE: { float fr = s - std::floor(s); u = fr * image.sizeF[i]; break; }
      case MIRRORED_REPEAT_TRUE: {
        float h = s * 0.5f;
        float rounded = std::nearbyint(h);  // ties to even in the default rounding mode
        u = std::fabs(std::fmaf(-rounded, 2.0f, s)) * image.sizeF[i];
        break;
      }
    }
    // With u = 0.25, c is -0.25: corners -1 and 0, weight 0.75.
    float c = i < 3 ? u - 0.5f : u;
    float f = std::floor(c);
    int32_t i0 = tktest::convert_integral(f), i1 = i < 3 ? wrap_add(i0, 1) : i0;
    r.weights[i] = c - f;
    int32_t mx = image.maxCoord[i], size = image.size[i];
    switch (mode) {
      case CLAMP_TO_EDGE_FALSE: case CLAMP_TO_EDGE_TRUE:
        i0 = std::max(std::min(i0, mx), 0);
        i1 = std::max(std::min(i1, mx), 0);
        break;
      case REPEAT_TRUE:
        if (i0 < 0) i0 = wrap_add(i0, size);
        // A fraction that rounds up to 1.0 at size 8 gives corners 7 and 8, and the 8 wraps to 0.
        if (i1 > (i < 3 ? size - 1 : size)) i1 = wrap_add(i1, -size);
        break;
      case MIRRORED_REPEAT_TRUE:
        // Mirroring leaves u within 0 to size, so in x, y and z only the lower corner can fall
        // below 0 and only the upper can pass maxCoord.
        i0 = std::max(i0, 0);
        i1 = std::min(i1, mx);
        break;
      default: break;
    }
    r.lower[i] = i0;
    r.upper[i] = i1;
  }
  return r;
}

}  // namespace tkref
