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

#define TK_SOA_READ(O, T, BYTES)                                                                              \
  {#O "_" #T,                                                                                                 \
   {channels_of(#O), BYTES / channels_of(#O)},                                                                \
   {TK_SOA_ENTRY(read_sample_NEAREST_NO_CLAMP_##O##_##T), TK_SOA_ENTRY(read_sample_NEAREST_CLAMP_##O##_##T)}, \
   channels_of(#O) == 4 && BYTES == 4, load_pixel_##O##_##T},
#define TK_SOA_WRITE(O, T, BYTES)                                                                             \
  {#O "_" #T, {channels_of(#O), BYTES / channels_of(#O)}, [](void* const* t, const ULanes<N>(&c)[4]) {       \
     using U = typename Group<N>::U;                                                                          \
     spread_lanes<N>([&](auto... i) {                                                                         \
       TK_SOA_ENTRY(write_sample_##O##_##T)(t[i]..., to_vec<U>(c[0]), to_vec<U>(c[1]), to_vec<U>(c[2]),       \
                                            to_vec<U>(c[3]));                                                 \
     });                                                                                                      \
   }},

template <int N>
inline const std::vector<GroupRead<N>> kGroupReads = {
#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA) TK_WHEN(SOA, TK_SOA_READ(O, T, BYTES))
#include "frame/formats.def"
};
template <int N>
inline const std::vector<GroupWrite<N>> kGroupWrites = {
#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA) TK_WHEN(SOA, TK_SOA_WRITE(O, T, BYTES))
#include "frame/formats.def"
};
#undef TK_SOA_READ
#undef TK_SOA_WRITE

}  // namespace soatest
