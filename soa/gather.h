// Gather of N RGBA_UNSIGNED_INT8 texels and their transpose into four
// channel vectors (red, green, blue, alpha), lane i = work-item i.
#pragma once

#include <cstring>
#include <utility>

#include "soa/lanes.h"

namespace tk::soa {

template <int N>
struct Channels {
  UintV<N> r, g, b, a;
};

// One 4-byte read per lane at the lane's address, any alignment.
template <int N>
inline UintV<N> load_words(UintV<N> address) {
  UintV<N> words;
#pragma clang loop unroll(full)
  for (int i = 0; i < N; ++i) {
    uint32_t w;
    std::memcpy(&w, reinterpret_cast<const void*>(uintptr_t(address[i])), 4);
    words[i] = w;
  }
  return words;
}

// Byte K of every word, zero-extended: one byte shuffle and one widening.
template <int K, int N, size_t... L>
inline UintV<N> byte_lane(Vec<uint8_t, 4 * N> bytes, std::index_sequence<L...>) {
  return __builtin_convertvector(__builtin_shufflevector(bytes, bytes, int(4 * L + K)...), UintV<N>);
}

template <int N>
inline Channels<N> transpose(UintV<N> words) {
  auto bytes = bits<Vec<uint8_t, 4 * N>>(words);
  auto lanes = std::make_index_sequence<N>();
  return {byte_lane<0, N>(bytes, lanes), byte_lane<1, N>(bytes, lanes), byte_lane<2, N>(bytes, lanes),
          byte_lane<3, N>(bytes, lanes)};
}

template <int N>
inline Channels<N> gather(UintV<N> address) {
  return transpose<N>(load_words<N>(address));
}

// Gather of the lanes whose mask value is negative; the others give 0 in
// every channel and their addresses are never read. Inactive lanes are
// redirected to a local scratch word by a select, not by a branch.
template <int N>
inline Channels<N> gather_masked(IntV<N> inside, UintV<N> address) {
  uint32_t active = sign_bits<N>(inside);
  if (active == (1u << N) - 1) return gather<N>(address);
  if (N == 4 && active == 0) return {};
  uint32_t scratch = 0;
  UintV<N> keep = bits<UintV<N>>(inside >> 31);
  UintV<N> safe = (address & keep) | (UintV<N>(uint32_t(uintptr_t(&scratch))) & ~keep);
  Channels<N> c = gather<N>(safe);
  return {c.r & keep, c.g & keep, c.b & keep, c.a & keep};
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
