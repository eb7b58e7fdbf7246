// decoded_by_reference(f): the linear-read Format f with the per-lane
// reference decoders of the decoder tests in place of the library's, for the
// reference read, so that a decoder fault cannot cancel out between a read
// and its reference.
#pragma once

#include <utility>

#include "codecs/decode_reference.h"
#include "sampling/read_reference.h"

namespace tkref {

// The reference decoders as plain functions, one per row of the format
// registry (a Format holds function pointers).
constexpr size_t kFormatTableSize = tktest::kFormatCount;
template <size_t I>
tk_float4 reference_pixel(const void* p) {
  return __builtin_bit_cast(tk_float4,
                            tkdecode::reference(tktest::all_formats()[I], static_cast<const unsigned char*>(p)));
}
template <size_t I>
float reference_value(const void* p) { return reference_pixel<I>(p)[0]; }
struct ReferenceDecoder {
  tk_float4 (*pixel)(const void*);
  float (*value)(const void*);
};
template <size_t... I>
ReferenceDecoder reference_decoder_at(size_t i, std::index_sequence<I...>) {
  static const ReferenceDecoder table[] = {{reference_pixel<I>, reference_value<I>}...};
  return table[i];
}

// f with the reference decoders in place of the library's.
inline Format decoded_by_reference(const Format& f) {
  const auto& all = tktest::all_formats();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].name == f.name) {
      ReferenceDecoder d = reference_decoder_at(i, std::make_index_sequence<kFormatTableSize>());
      Format ref = f;
      ref.load_pixel = d.pixel;
      if (f.load_value) ref.load_value = d.value;
      return ref;
    }
  throw std::runtime_error(std::string("no format ") + f.name);
}

}  // namespace tkref
