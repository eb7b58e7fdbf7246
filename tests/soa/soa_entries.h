// The group read and write entries of the unsigned-integer formats of the
// format registry per group size, with uniform signatures: lanes as arrays,
// texels as a pointer array.
#pragma once

#include <vector>

#include "soa/soa_test.h"
#include "support/formats.h"

namespace soatest {

template <int N>
struct GroupRead {
  using I = typename Group<N>::I;
  using U = typename Group<N>::U;
  using Entry = void (*)(const ImageDescriptor*, I, I, const void*, U*, U*, U*, U*);
  const char* name;
  UintFormat format;
  Entry entry[2];       // NO_CLAMP, CLAMP
  bool vector_scheme;   // group test on maxCoord, addresses from base (tktest::soa_vector_scheme)
  tk_uint4 (*load_pixel)(const void*);  // the scalar decoder of the format
  void read(bool clamp, const ImageDescriptor* d, const Lanes<N>& x, const Lanes<N>& y, const void* base,
            ULanes<N> (&out)[4]) const {
    entry[clamp](d, to_vec<I>(x), to_vec<I>(y), base, reinterpret_cast<U*>(&out[0]), reinterpret_cast<U*>(&out[1]),
                 reinterpret_cast<U*>(&out[2]), reinterpret_cast<U*>(&out[3]));
  }
};

// The write entry of group size N: N texel pointers, then the four channels.
template <size_t> using TexelPointer = void*;
template <int N, size_t... L>
auto write_entry_type(std::index_sequence<L...>) -> void (*)(TexelPointer<L>..., typename Group<N>::U,
                                                            typename Group<N>::U, typename Group<N>::U,
                                                            typename Group<N>::U);
template <int N>
using WriteEntry = decltype(write_entry_type<N>(std::make_index_sequence<N>()));

inline UintFormat uint_format(const tktest::Format& f) {
  return {f.channels(), f.width()};
}

template <int N>
inline const std::vector<GroupRead<N>> kGroupReads = [] {
  std::vector<GroupRead<N>> v;
  for (const tktest::Format& f : tktest::soa_formats()) {
    const tktest::SoaEntries& e = f.soa_entries[tktest::soa_slot(N)];
    using Entry = typename GroupRead<N>::Entry;
    v.push_back({f.name.c_str(), uint_format(f),
                 {reinterpret_cast<Entry>(e.read[0]), reinterpret_cast<Entry>(e.read[1])}, f.vector_scheme(),
                 f.load_pixel});
  }
  return v;
}();

template <int N>
struct GroupWrite {
  const char* name;
  UintFormat format;
  tktest::AnyEntry entry;
  void write(void* const* t, const ULanes<N> (&c)[4]) const {
    using U = typename Group<N>::U;
    auto e = reinterpret_cast<WriteEntry<N>>(entry);
    spread_lanes<N>([&](auto... i) { e(t[i]..., to_vec<U>(c[0]), to_vec<U>(c[1]), to_vec<U>(c[2]), to_vec<U>(c[3])); });
  }
};

template <int N>
inline const std::vector<GroupWrite<N>> kGroupWrites = [] {
  std::vector<GroupWrite<N>> v;
  for (const tktest::Format& f : tktest::soa_formats())
    v.push_back({f.name.c_str(), uint_format(f), f.soa_entries[tktest::soa_slot(N)].write});
  return v;
}();

}  // namespace soatest
