// The reference of the scalar reads: every format's decoder and border
// colour.
#pragma once

#include <cstdlib>

#include "frame/decode_reference.h"
#include "fuzz/fuzz_image.h"
#include "sampling_nearest/nearest_reads.h"

namespace tkfuzz {

using tktest::FormatCase;
using tktest::kNearestReads;
using tktest::Order;
using tktest::Type;

constexpr size_t kFormatCount = 0
#define TK_FORMAT(...) +1
#include "frame/formats.def"
    ;

inline const FormatCase& format(size_t i) { return tktest::all_formats()[i]; }

// Alpha 1 for the orders that report an opaque alpha they do not store.
inline tk_uint4 border(const FormatCase& f) {
  bool opaque = f.order == Order::R || f.order == Order::RG || f.order == Order::LUMINANCE;
  return tk_uint4{0, 0, 0, opaque ? (tkdecode::is_float_class(f.type) ? 0x3F800000u : 1u) : 0u};
}

// What a nearest CLAMP read at c returns: the border, or the texel decoded.
inline tk_uint4 nearest(const Image& image, const FormatCase& f, tk_int4 c) {
  return image.outside(c) ? border(f) : tkdecode::reference(f, image.address(c));
}

}  // namespace tkfuzz
