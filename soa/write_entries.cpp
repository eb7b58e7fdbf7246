// soa<N>_write_sample_<format>: image writes of the unsigned-integer formats
// for a group of N work-items, texel i written after texel i - 1 (so the
// higher work-item wins where two share a texel).
#include <cstring>

#include "frame/export.h"
#include "frame/format.h"
#include "soa/lanes.h"
#include "texelkit/texelkit.h"

namespace {

using namespace tk::soa;

// Every format is encoded for all lanes at once: each stored channel clamped
// to its width by an unsigned minimum (none for 32-bit channels), and the
// channels of a texel placed side by side in 32-bit words (channel k of B
// bits at bit k*B of the texel). Then each work-item's texel bytes are
// stored from its lane of those words, work-item by work-item, or, for a
// run of 4-byte texels (one_run, bitcode build), all in one vector store.
template <tk::Order O, tk::Type T, int N>
inline void write_group(void* const* texel, UintV<N> r, UintV<N> g, UintV<N> b, UintV<N> a) {
  constexpr int bits = 8 * tk::channel_bytes(T), bytes = tk::FormatRow<O, T>::bytes;
  constexpr int words = (bytes + 3) / 4;
  const UintV<N> colour[4] = {r, g, b, a};
  UintV<N> word[words] = {};
  for (int k = 0; k < tk::channel_count<O>(); ++k) {
    UintV<N> c = colour[tk::colour_lane_of<O>(k)];
    if constexpr (bits < 32) {
      UintV<N> top = low_ones<bits, N>();
      c = c < top ? c : top;
    }
    word[k * bits / 32] |= c << (k * bits % 32);
  }
  for (int w = 0; w < words; ++w) word[w] = in_registers<N>(word[w]);
  if constexpr (tk::build::kTestRuns && bytes == 4) {
    AddrV<N> address;
    for (int i = 0; i < N; ++i) address[i] = uintptr_t(texel[i]);
    if (one_run<N>(address, IntV<N>(-1))) {
      std::memcpy(texel[0], &word[0], sizeof word[0]);
      return;
    }
  }
#pragma clang loop unroll(full)
  for (int i = 0; i < N; ++i) {
    auto* out = static_cast<unsigned char*>(texel[i]);
    for (int w = 0; w < words; ++w) {
      uint32_t v = word[w][i];
      std::memcpy(out + 4 * w, &v, bytes < 4 ? bytes : 4);  // little-endian: the low bytes first
    }
  }
}

}  // namespace

#define TK_ROW_soa_write(NAME, O, T, CLS, N, ...)                                                       \
  TK_API void NAME(TK_SOA_LIST##N(TK_SOA_TEXEL_PARAM), uint##N red, uint##N green, uint##N blue, uint##N alpha) { \
    void* const texel[] = {TK_SOA_LIST##N(TK_SOA_TEXEL_ARG)};                                                  \
    TK_CHECK(NAME, TK_SOA_LIST##N(TK_SOA_TEXEL_ARG), red, green, blue, alpha);                                 \
    write_group<tk::Order::O, tk::Type::T, N>(texel, red, green, blue, alpha);                                 \
  }
#include "tk_entry_rows.def"
