// The reference of the scalar reads: every format's decoder and border
// colour, from the format registry.
#pragma once

#include <cstdlib>

#include "codecs/decode_reference.h"
#include "fuzz/fuzz_image.h"

namespace tkfuzz {

using tktest::Format;
using tktest::kFormatCount;

inline const Format& format(size_t i) { return tktest::all_formats()[i]; }

// What a nearest CLAMP read at c returns: the border, or the texel decoded.
inline tk_uint4 nearest(const Image& image, const Format& f, tk_int4 c) {
  return image.outside(c) ? f.border() : tkdecode::reference(f, image.address(c));
}

}  // namespace tkfuzz
