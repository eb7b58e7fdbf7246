// Nearest reads: the colour of the texel at an integer coordinate.
//
// A CLAMP read tests all four lanes against size (masked by boundsMask)
// and returns the format's border colour on its one conditional branch,
// before any texel memory is touched; a NO_CLAMP read trusts the caller.
// Test, address and decoder are inlined, so every read is a leaf.
#pragma once

#include "codecs/decode.h"
#include "frame/bounds.h"

namespace tk {

template <Order O, Type T, bool Clamp>
TK_INLINE typename FormatRow<O, T>::Color read_nearest(int4 coord, const ImageDescriptor* image, const void* base) {
  // The decoder's constants and, for CLAMP, the border's, from one source.
  using K = ConstantsFor<decoder_constants<O, T>() + (Clamp ? border_constants(FormatRow<O, T>::border) : 0)>;
  if constexpr (Clamp) {
    if (__builtin_expect(is_out_of_bounds(coord, image), 0)) return border_color<FormatRow<O, T>::border, K>();
  }
  return decode<O, T, K>(texel_address(coord, image, base));
}

}  // namespace tk
