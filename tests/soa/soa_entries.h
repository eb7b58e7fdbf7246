// The group read and write entries of the nine unsigned-integer formats per
// group size, with uniform signatures: lanes as arrays, texels as a pointer
// array.
#pragma once

#include <vector>

#include "frame/export.h"
#include "soa/soa_test.h"

namespace soatest {

constexpr int channels_of(const char* order) { return order[1] == '\0' ? 1 : order[2] == '\0' ? 2 : 4; }

template <int N>
struct GroupRead {
  using I = typename Group<N>::I;
  using U = typename Group<N>::U;
  const char* name;
  UintFormat format;
  void (*entry[2])(const ImageDescriptor*, I, I, const void*, U*, U*, U*, U*);  // NO_CLAMP, CLAMP
  bool vector_scheme;  // RGBA_UNSIGNED_INT8: group test on maxCoord, addresses from base
  tk_uint4 (*load_pixel)(const void*);  // the scalar decoder of the format
  void read(bool clamp, const ImageDescriptor* d, const Lanes<N>& x, const Lanes<N>& y, const void* base,
            ULanes<N> (&out)[4]) const {
    entry[clamp](d, to_vec<I>(x), to_vec<I>(y), base, reinterpret_cast<U*>(&out[0]), reinterpret_cast<U*>(&out[1]),
                 reinterpret_cast<U*>(&out[2]), reinterpret_cast<U*>(&out[3]));
  }
};

template <int N>
struct GroupWrite {
  const char* name;
  UintFormat format;
  void (*write)(void* const* texel, const ULanes<N> (&c)[4]);
};

#define TK_SOA_READ(N, O, T, BYTES)                                                                           \
  {#O "_" #T,                                                                                                 \
   {channels_of(#O), BYTES / channels_of(#O)},                                                                \
   {soa##N##_read_sample_NEAREST_NO_CLAMP_##O##_##T, soa##N##_read_sample_NEAREST_CLAMP_##O##_##T},          \
   channels_of(#O) == 4 && BYTES == 4, load_pixel_##O##_##T},
#define TK_PTR(i) t[i]
#define TK_L4(M) M(0), M(1), M(2), M(3)
#define TK_L8(M) TK_L4(M), M(4), M(5), M(6), M(7)
#define TK_L16(M) TK_L8(M), M(8), M(9), M(10), M(11), M(12), M(13), M(14), M(15)
#define TK_SOA_WRITE(N, O, T, BYTES)                                                                          \
  {#O "_" #T, {channels_of(#O), BYTES / channels_of(#O)}, [](void* const* t, const ULanes<N>(&c)[4]) {       \
     using U = Group<N>::U;                                                                                   \
     soa##N##_write_sample_##O##_##T(TK_L##N(TK_PTR), to_vec<U>(c[0]), to_vec<U>(c[1]), to_vec<U>(c[2]),     \
                                     to_vec<U>(c[3]));                                                        \
   }},

template <int N> const std::vector<GroupRead<N>> kGroupReads;
template <int N> const std::vector<GroupWrite<N>> kGroupWrites;
#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA) TK_WHEN(SOA, TK_SOA_READ(4, O, T, BYTES))
template <> inline const std::vector<GroupRead<4>> kGroupReads<4> = {
#include "frame/formats.def"
};
#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA) TK_WHEN(SOA, TK_SOA_READ(8, O, T, BYTES))
template <> inline const std::vector<GroupRead<8>> kGroupReads<8> = {
#include "frame/formats.def"
};
#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA) TK_WHEN(SOA, TK_SOA_READ(16, O, T, BYTES))
template <> inline const std::vector<GroupRead<16>> kGroupReads<16> = {
#include "frame/formats.def"
};
#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA) TK_WHEN(SOA, TK_SOA_WRITE(4, O, T, BYTES))
template <> inline const std::vector<GroupWrite<4>> kGroupWrites<4> = {
#include "frame/formats.def"
};
#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA) TK_WHEN(SOA, TK_SOA_WRITE(8, O, T, BYTES))
template <> inline const std::vector<GroupWrite<8>> kGroupWrites<8> = {
#include "frame/formats.def"
};
#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA) TK_WHEN(SOA, TK_SOA_WRITE(16, O, T, BYTES))
template <> inline const std::vector<GroupWrite<16>> kGroupWrites<16> = {
#include "frame/formats.def"
};
#undef TK_SOA_READ
#undef TK_SOA_WRITE
#undef TK_PTR
#undef TK_L4
#undef TK_L8
#undef TK_L16

}  // namespace soatest
