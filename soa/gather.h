// Gather of N RGBA_UNSIGNED_INT8 texels and their split into four channel
// vectors (red, green, blue, alpha), lane i = work-item i.
#pragma once

#include <cstring>

#include "soa/lanes.h"

namespace tk::soa {

template <int N>
struct Channels {
  UintV<N> r, g, b, a;
};

// The 4-byte word at base + offset_i (32-bit wrap-around, any alignment) for
// every lane whose `active` value is negative; the other lanes read 0 and
// their addresses are never accessed (a masked-off lane of the hardware
// gather touches no memory). A 16-lane group is gathered as two halves; a
// run of words (one_run, bitcode build) is loaded as one vector.
template <int N>
inline UintV<N> gather_words(const void* base, UintV<N> offset, IntV<N> active) {
  const int* at = static_cast<const int*>(base);
  if constexpr (kTestRuns && N != 16) {
    if (one_run<N>(offset, active)) {
      UintV<N> words;
      std::memcpy(&words, static_cast<const unsigned char*>(base) + offset[0], sizeof words);
      return words;
    }
  }
  if constexpr (N == 4) {
    return bit_cast<UintV<4>>(
        _mm_mask_i32gather_epi32(_mm_setzero_si128(), at, bit_cast<__m128i>(offset), bit_cast<__m128i>(active), 1));
  } else if constexpr (N == 8) {
    return bit_cast<UintV<8>>(_mm256_mask_i32gather_epi32(_mm256_setzero_si256(), at, bit_cast<__m256i>(offset),
                                                      bit_cast<__m256i>(active), 1));
  } else {
    return join(gather_words<8>(base, low_half(offset), low_half(active)),
                gather_words<8>(base, high_half(offset), high_half(active)));
  }
}

// Byte k of every word, zero-extended, is channel k: shifts and an AND with
// 0xFF built in registers.
template <int N>
inline Channels<N> split(UintV<N> words) {
  UintV<N> byte = low_ones<8, N>();
  return {words & byte, (words >> 8) & byte, (words >> 16) & byte, words >> 24};
}

// Every lane's texel at its address.
template <int N>
inline Channels<N> gather(UintV<N> address) {
  return split<N>(gather_words<N>(nullptr, address, IntV<N>(-1)));
}

// The texels of the lanes whose mask value is negative; the others give 0 in
// every channel and their addresses are never read.
template <int N>
inline Channels<N> gather_masked(IntV<N> inside, UintV<N> address) {
  return split<N>(gather_words<N>(nullptr, address, inside));
}

// Whole-vector aligned stores, red first.
template <int N>
inline void store_channels(const Channels<N>& c, UintV<N>* r, UintV<N>* g, UintV<N>* b, UintV<N>* a) {
  *r = c.r;
  *g = c.g;
  *b = c.b;
  *a = c.a;
}

}  // namespace tk::soa
