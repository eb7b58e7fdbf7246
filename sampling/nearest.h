// Nearest reads: the colour of the texel at an integer coordinate.
//
// A CLAMP read tests all four lanes against size (masked by boundsMask)
// and returns the format's border colour on its one conditional branch,
// before any texel memory is touched; a NO_CLAMP read trusts the caller.
// Test, address and decoder are inlined, so every read is a leaf.
#pragma once

#include "codecs/decode.h"
#include "frame/bounds.h"

#include <type_traits>

namespace tk {

// A CLAMP read whose border colour holds a 1 reads the constant pool for it
// anyway, so its decoder shares that pool; otherwise the decoder's own choice.
template <Order O, Type T, bool Clamp>
constexpr bool border_needs_pool() {
  constexpr Border b = FormatRow<O, T>::border;
  return Clamp && (b == Border::AlphaFloat || b == Border::AlphaInt || b == Border::AlphaUint);
}
template <Order O, Type T, bool Clamp>
using NearestConstants = std::conditional_t<border_needs_pool<O, T, Clamp>(), FoldedConstants, DecodeConstants<O, T>>;

template <Order O, Type T, bool Clamp>
TK_INLINE typename FormatRow<O, T>::Color read_nearest(int4 coord, const ImageDescriptor* image, const void* base) {
  using K = NearestConstants<O, T, Clamp>;
  if constexpr (Clamp) {
    if (__builtin_expect(is_out_of_bounds(coord, image), 0)) return border_color<FormatRow<O, T>::border, K>();
  }
  return decode<O, T, K>(texel_address(coord, image, base));
}

}  // namespace tk
