// soa<N>_read_sample_NEAREST_<border>_<format>: nearest reads of 2D
// unsigned-integer images for a group of N work-items.
//
// The formats whose row has soa_vector_scheme (frame/format.h) take the
// vector scheme: group test against maxCoord, addresses counted from the base
// argument, masked gather and split. The other formats take the
// per-work-item scheme: the results of the scalar
// nearest read on (x_i, y_i, 0, 0), counted from the descriptor's pixels
// field, computed for all work-items at once.
#include <cstring>

#include "frame/bounds.h"
#include "frame/export.h"
#include "frame/format.h"
#include "soa/address.h"
#include "soa/gather.h"
#include "texelkit/texelkit.h"

namespace {

using namespace tk::soa;

// The gather counts from base; a CLAMP read gathers only the lanes inside
// the image, whose channels the masked gather leaves at 0 elsewhere.
template <bool Clamp, int N>
inline void read_vector(const ImageDescriptor* image, IntV<N> x, IntV<N> y, const void* base, UintV<N>* r,
                        UintV<N>* g, UintV<N>* b, UintV<N>* a) {
  IntV<N> active = Clamp ? inside_mask<N>(image, x, y) : IntV<N>(-1);
  store_channels<N>(split<N>(gather_words<N>(base, texel_offsets<N>(image, x, y), active)), r, g, b, a);
}

// Colour lane of memory channel Src (or the constant 0 or 1) from a texel's
// 32-bit words, zero-extended past the texel's Bytes: channel k of B bits
// sits at bit k*B of the texel. The top channel of a word needs no mask.
template <int Src, int Bits, int Bytes, int N>
inline UintV<N> channel(const UintV<N>* word) {
  if constexpr (Src == tk::ZERO) return UintV<N>(0u);
  else if constexpr (Src == tk::ONE) return low_ones<1, N>();
  else {
    constexpr int shift = Src * Bits % 32;
    UintV<N> w = word[Src * Bits / 32] >> shift;
    if constexpr (shift + Bits == 32 || (Src + 1) * Bits == 8 * Bytes) return w;
    else return w & low_ones<Bits, N>();
  }
}

// The Bytes (1 or 2) texel bytes at base + offset_i (pointer_wide), zero-
// extended, for every lane whose active value is negative, 0 for the others:
// an inactive lane is redirected to a local zero word by a select, not a
// branch, so its own address is never read. Each lane is one narrow load: a wider one could
// leave the image's bytes.
template <int Bytes, int N>
inline UintV<N> load_narrow(const unsigned char* base, UintV<N> offset, IntV<N> active) {
  uint32_t zero = 0;
  AddrV<N> keep = pointer_wide<N>(tk::bit_cast<UintV<N>>(active >> 31));
  AddrV<N> at =
      ((AddrV<N>(uintptr_t(base)) + pointer_wide<N>(offset)) & keep) | (AddrV<N>(uintptr_t(&zero)) & ~keep);
  UintV<N> texel;
#pragma clang loop unroll(full)
  for (int i = 0; i < N; ++i) {
    uint32_t t = 0;
    std::memcpy(&t, reinterpret_cast<const void*>(uintptr_t(at[i])), Bytes);
    texel[i] = t;
  }
  return texel;
}

// A lane vector stored at any 4-byte aligned address.
template <int N>
struct __attribute__((packed, aligned(4))) Unaligned {
  UintV<N> v;
};

// Per-work-item scheme, for all lanes at once: the scalar reads' bounds test
// and texel address of (x_i, y_i, 0, 0) from pixels, and the decoding of
// load_pixel. Texels of whole 32-bit words are gathered word by word; the
// 1- and 2-byte ones are loaded lane by lane. Lanes outside (CLAMP) read no
// memory and give 0 in their stored channels; the constant channels are the
// border's. The outputs need only 4-byte alignment.
template <tk::Order O, tk::Type T, bool Clamp, int N>
inline void read_per_item(const ImageDescriptor* image, IntV<N> x, IntV<N> y, UintV<N>* r, UintV<N>* g,
                          UintV<N>* b, UintV<N>* a) {
  constexpr int bits = 8 * tk::channel_bytes(T), bytes = tk::FormatRow<O, T>::bytes;
  IntV<N> active = Clamp ? tk::inside_lanes<N>(image, x, y) : IntV<N>(-1);
  UintV<N> offset = texel_offsets<N>(image, x, y);
  const auto* pixels = static_cast<const unsigned char*>(image->pixels);
  UintV<N> word[(bytes + 3) / 4];
  if constexpr (bytes % 4 == 0) {
    for (int k = 0; k < bytes / 4; ++k) word[k] = gather_words<N>(pixels + 4 * k, offset, active);
  } else {
    word[0] = load_narrow<bytes, N>(pixels, offset, active);
  }
  using Map = tk::LaneMap<O>;
  UintV<N> colour[4] = {channel<Map::lane[0], bits, bytes, N>(word), channel<Map::lane[1], bits, bytes, N>(word),
                        channel<Map::lane[2], bits, bytes, N>(word), channel<Map::lane[3], bits, bytes, N>(word)};
  UintV<N>* out[4] = {r, g, b, a};
  for (int c = 0; c < 4; ++c) reinterpret_cast<Unaligned<N>*>(out[c])->v = colour[c];
}

template <tk::Order O, tk::Type T, bool Clamp, int N>
inline void read_group(const ImageDescriptor* image, IntV<N> x, IntV<N> y, const void* base, UintV<N>* r,
                         UintV<N>* g, UintV<N>* b, UintV<N>* a) {
  if constexpr (tk::FormatRow<O, T>::soa_vector_scheme)
    read_vector<Clamp, N>(image, x, y, base, r, g, b, a);
  else
    read_per_item<O, T, Clamp, N>(image, x, y, r, g, b, a);
}

}  // namespace

#define TK_ROW_soa_read(NAME, O, T, CLS, N, FORM, FILTER, BORDER, ...)                                        \
  TK_API void NAME(const ImageDescriptor* image, int##N x, int##N y, const void* base, uint##N* outR,          \
                   uint##N* outG, uint##N* outB, uint##N* outA) {                                              \
    TK_CHECK(NAME, image, x, y, base, outR, outG, outB, outA);                                                 \
    read_group<tk::Order::O, tk::Type::T, TK_CLAMPS_##BORDER, N>(image, x, y, base, outR, outG, outB, outA);   \
  }
#include "tk_entry_rows.def"
