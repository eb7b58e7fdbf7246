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

// The hardware gather of gather_words for 4 or 8 lanes: 32-bit index lanes
// are sign-extended to the address width by the gather itself; 64-bit ones
// (x86-64 addresses) are gathered 4 at a time.
template <int N, class Index>
inline UintV<N> gather_lanes(const int* at, Index index, IntV<N> active) {
  if constexpr (sizeof(Index) == 8 * N && N == 8) {
    return join(gather_lanes<4>(at, low_half(index), low_half(active)),
                gather_lanes<4>(at, high_half(index), high_half(active)));
  } else if constexpr (sizeof(Index) == 8 * N) {
    return bit_cast<UintV<4>>(_mm256_mask_i64gather_epi32(_mm_setzero_si128(), at, bit_cast<__m256i>(index),
                                                          bit_cast<__m128i>(active), 1));
  } else if constexpr (N == 4) {
    return bit_cast<UintV<4>>(
        _mm_mask_i32gather_epi32(_mm_setzero_si128(), at, bit_cast<__m128i>(index), bit_cast<__m128i>(active), 1));
  } else {
    return bit_cast<UintV<8>>(_mm256_mask_i32gather_epi32(_mm256_setzero_si256(), at, bit_cast<__m256i>(index),
                                                          bit_cast<__m256i>(active), 1));
  }
}

// The address of lane 0 of a gather: base + index[0], counted as the
// gather counts it.
template <int N, class Index>
inline const void* first_address(const void* base, Index index) {
  if constexpr (kWideAddresses) return reinterpret_cast<const void*>(uintptr_t(base) + pointer_wide<N>(index)[0]);
  else return static_cast<const unsigned char*>(base) + index[0];
}

// The 4-byte word at base + index_i (any alignment) for every lane whose
// `active` value is negative; the other lanes read 0 and their addresses are
// never accessed (a masked-off lane of the hardware gather touches no
// memory). The index lanes are 32-bit offsets from base (pointer_wide:
// signed on x86-64, wrapping modulo 2^32 in the 32-bit address space) or,
// with a null base, AddrV addresses. A 16-lane group is gathered as two
// halves; a run of words (one_run, bitcode build) is loaded as one vector.
template <int N, class Index>
inline UintV<N> gather_words(const void* base, Index index, IntV<N> active) {
  if constexpr (build::kTestRuns && N != 16) {
    if (one_run<N>(pointer_wide<N>(index), active)) {
      UintV<N> words;
      std::memcpy(&words, first_address<N>(base, index), sizeof words);
      return words;
    }
  }
  if constexpr (N == 16) {
    return join(gather_words<8>(base, low_half(index), low_half(active)),
                gather_words<8>(base, high_half(index), high_half(active)));
  } else {
    return gather_lanes<N>(static_cast<const int*>(base), index, active);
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
inline Channels<N> gather(AddrV<N> address) {
  return split<N>(gather_words<N>(nullptr, address, IntV<N>(-1)));
}

// The texels of the lanes whose mask value is negative; the others give 0 in
// every channel and their addresses are never read.
template <int N>
inline Channels<N> gather_masked(IntV<N> inside, AddrV<N> address) {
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
