// Group bounds test and texel addresses of 2D coordinates.
#pragma once

#include "frame/descriptor.h"
#include "soa/lanes.h"

namespace tk::soa {

// -1 in lane i when 0 <= x_i <= maxCoord.x and 0 <= y_i <= maxCoord.y
// (signed, upper bounds inclusive), 0 otherwise. size and boundsMask take
// no part. A 16-lane group is tested as its two 8-lane halves.
template <int N>
inline IntV<N> inside_mask(const ImageDescriptor* image, IntV<N> x, IntV<N> y) {
  if constexpr (N == 16) {
    return join(inside_mask<8>(image, low_half(x), low_half(y)), inside_mask<8>(image, high_half(x), high_half(y)));
  } else {
    int32_t max_x = image->maxCoord.x, max_y = image->maxCoord.y;
    return (x >= 0) & (x <= max_x) & (y >= 0) & (y <= max_y);
  }
}

// x_i*pitch.x + y_i*pitch.y per lane, in 32-bit wrap-around arithmetic;
// nothing is clamped.
template <int N>
inline UintV<N> texel_offsets(const ImageDescriptor* image, IntV<N> x, IntV<N> y) {
  uint32_t px = uint32_t(image->pitch.x), py = uint32_t(image->pitch.y);
  return bit_cast<UintV<N>>(x) * px + bit_cast<UintV<N>>(y) * py;
}

// base + the texel offset per lane (pointer_wide: a signed offset on
// x86-64, wrapping modulo 2^32 in the 32-bit address space).
template <int N>
inline AddrV<N> texel_addresses(const ImageDescriptor* image, IntV<N> x, IntV<N> y, const void* base) {
  return AddrV<N>(uintptr_t(base)) + pointer_wide<N>(texel_offsets<N>(image, x, y));
}

}  // namespace tk::soa
