// The reference of the scalar reads: every format's decoder and border
// colour, and the reference decoders as plain functions for the linear-read
// reference.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>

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

// The reference decoders as plain functions, one per format, for the
// linear-read reference, which takes a decoder per format.
template <size_t I>
tk_float4 ref_pixel(const void* p) {
  return __builtin_bit_cast(tk_float4, tkdecode::reference(format(I), static_cast<const unsigned char*>(p)));
}
template <size_t I>
float ref_value(const void* p) { return ref_pixel<I>(p)[0]; }
using RefDecoder = std::pair<tk_float4 (*)(const void*), float (*)(const void*)>;
template <size_t... I>
RefDecoder ref_decoder_at(size_t i, std::index_sequence<I...>) {
  static const RefDecoder table[] = {{ref_pixel<I>, ref_value<I>}...};
  return table[i];
}
inline RefDecoder ref_decoder(const std::string& name) {
  for (size_t i = 0; i < kFormatCount; ++i)
    if (format(i).name == name) return ref_decoder_at(i, std::make_index_sequence<kFormatCount>());
  std::abort();
}

}  // namespace tkfuzz
