// soa<N>_read_sample_NEAREST_<border>_<format>: nearest reads of 2D
// unsigned-integer images for a group of N work-items.
//
// RGBA_UNSIGNED_INT8 takes the vector scheme: group test against maxCoord,
// addresses counted from the base argument, masked gather and transpose.
// The other formats take the per-work-item scheme: the scalar nearest read
// on (x_i, y_i, 0, 0), counted from the descriptor's pixels field, one
// work-item after the other.
#include "frame/export.h"
#include "sampling/nearest.h"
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

template <tk::Order O, tk::Type T, bool Clamp, int N>
inline void read_per_item(const ImageDescriptor* image, IntV<N> x, IntV<N> y, UintV<N>* r, UintV<N>* g,
                          UintV<N>* b, UintV<N>* a) {
#pragma clang loop unroll(full)
  for (int i = 0; i < N; ++i) {
    uint4 colour = tk::read_nearest<O, T, Clamp>(int4{x[i], y[i], 0, 0}, image, image->pixels);
    reinterpret_cast<uint32_t*>(r)[i] = colour.x;
    reinterpret_cast<uint32_t*>(g)[i] = colour.y;
    reinterpret_cast<uint32_t*>(b)[i] = colour.z;
    reinterpret_cast<uint32_t*>(a)[i] = colour.w;
  }
}

template <tk::Order O, tk::Type T, bool Clamp, int N>
inline void read_group(const ImageDescriptor* image, IntV<N> x, IntV<N> y, const void* base, UintV<N>* r,
                         UintV<N>* g, UintV<N>* b, UintV<N>* a) {
  if constexpr (O == tk::Order::RGBA && T == tk::Type::UNSIGNED_INT8)
    read_vector<Clamp, N>(image, x, y, base, r, g, b, a);
  else
    read_per_item<O, T, Clamp, N>(image, x, y, r, g, b, a);
}

}  // namespace

#define TK_SOA_READ(N, BORDER, CLAMP, O, T)                                                                \
  TK_API void soa##N##_read_sample_NEAREST_##BORDER##_##O##_##T(                                          \
      const ImageDescriptor* image, int##N x, int##N y, const void* base, uint##N* outR, uint##N* outG,   \
      uint##N* outB, uint##N* outA) {                                                                      \
    TK_CHECK(tk::checked::soa_read<tk::Order::O, tk::Type::T, CLAMP, N>(__func__, image, x, y, outR, outG, outB, \
                                                                       outA));                               \
    read_group<tk::Order::O, tk::Type::T, CLAMP, N>(image, x, y, base, outR, outG, outB, outA);          \
  }
#define TK_SOA_READS(N, O, T) TK_SOA_READ(N, CLAMP, true, O, T) TK_SOA_READ(N, NO_CLAMP, false, O, T)

#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA) \
  TK_WHEN(SOA, TK_SOA_READS(4, O, T) TK_SOA_READS(8, O, T) TK_SOA_READS(16, O, T))
#include "frame/formats.def"
