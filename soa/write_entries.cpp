// soa<N>_write_sample_<format>: image writes of the unsigned-integer formats
// for a group of N work-items, texel i written after texel i - 1 (so the
// higher work-item wins where two share a texel).
#include <cstring>
#include <utility>

#include "codecs/encode.h"
#include "frame/export.h"
#include "soa/lanes.h"
#include "texelkit/texelkit.h"

namespace {

using namespace tk::soa;

// (a0, b0, a1, b1, ...) of two vectors of the same type.
template <class V, size_t... I>
inline auto interleave(V a, V b, std::index_sequence<I...>) {
  constexpr int n = sizeof(V) / sizeof(a[0]);
  return __builtin_shufflevector(a, b, int(I / 2 + (I % 2) * n)...);
}

template <tk::Order O, tk::Type T, int N>
inline void write_group(void* const* texel, UintV<N> r, UintV<N> g, UintV<N> b, UintV<N> a) {
  if constexpr (O == tk::Order::RGBA && T == tk::Type::UNSIGNED_INT8) {
    // Clamp whole channel vectors, narrow them to bytes and interleave the
    // bytes into each work-item's word (r, g, b, a in increasing address).
    auto narrow = [](UintV<N> v) { return __builtin_convertvector(v < 255u ? v : UintV<N>(255u), tk::Vec<uint8_t, N>); };
    auto rg = tk::bits<tk::Vec<uint16_t, N>>(interleave(narrow(r), narrow(g), std::make_index_sequence<2 * N>()));
    auto ba = tk::bits<tk::Vec<uint16_t, N>>(interleave(narrow(b), narrow(a), std::make_index_sequence<2 * N>()));
    UintV<N> words = tk::bits<UintV<N>>(interleave(rg, ba, std::make_index_sequence<2 * N>()));
#pragma clang loop unroll(full)
    for (int i = 0; i < N; ++i) {
      uint32_t w = words[i];
      std::memcpy(texel[i], &w, 4);
    }
  } else {
    // Each work-item's colour encoded exactly as the scalar write does.
#pragma clang loop unroll(full)
    for (int i = 0; i < N; ++i) tk::encode<O, T>(uint4{r[i], g[i], b[i], a[i]}, texel[i]);
  }
}

}  // namespace

#define TK_SOA_TEXEL_ARG(i) texel##i

#define TK_SOA_WRITE(N, O, T)                                                                            \
  TK_API void soa##N##_write_sample_##O##_##T(TK_SOA_LIST##N(TK_SOA_TEXEL_PARAM), uint##N red,          \
                                              uint##N green, uint##N blue, uint##N alpha) {             \
    void* const texel[] = {TK_SOA_LIST##N(TK_SOA_TEXEL_ARG)};                                            \
    TK_CHECK(tk::checked::soa_write<tk::Order::O, tk::Type::T, N>(__func__, texel));                       \
    write_group<tk::Order::O, tk::Type::T, N>(texel, red, green, blue, alpha);                           \
  }

#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA) \
  TK_WHEN(SOA, TK_SOA_WRITE(4, O, T) TK_SOA_WRITE(8, O, T) TK_SOA_WRITE(16, O, T))
#include "frame/formats.def"
