// soa<N>_write_sample_<format>: image writes of the unsigned-integer formats
// for a group of N work-items, texel i written after texel i - 1 (so the
// higher work-item wins where two share a texel).
#include <cstring>

#include "codecs/encode.h"
#include "frame/export.h"
#include "soa/lanes.h"
#include "texelkit/texelkit.h"

namespace {

using namespace tk::soa;

template <tk::Order O, tk::Type T, int N>
inline void write_group(void* const* texel, UintV<N> r, UintV<N> g, UintV<N> b, UintV<N> a) {
  if constexpr (O == tk::Order::RGBA && T == tk::Type::UNSIGNED_INT8) {
    // Clamp whole channel vectors to 255 (unsigned minimum) and place each
    // channel's byte in every work-item's word: r, g, b, a in increasing address.
    UintV<N> top = splat_lanes<N>(255u);
    auto clamp = [top](UintV<N> v) { return v < top ? v : top; };
    UintV<N> words = in_registers<N>(clamp(r) | clamp(g) << 8 | clamp(b) << 16 | clamp(a) << 24);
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
