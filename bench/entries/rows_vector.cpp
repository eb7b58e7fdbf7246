// Rows of a sample of the vector support routines and the exported building
// blocks (bounds test, address, blends, conversions): each is called with
// arguments drawn once per table entry, by parameter type.
#include <random>
#include <tuple>

#include "bench/entries/harness.h"

namespace bench {
namespace {

std::mt19937& rng() {
  static std::mt19937 r(11);
  return r;
}

// One argument of type A: floats in -100 .. 100, integers of random bits,
// the 4-byte-texel descriptor and the store for pointers.
template <class A>
void fill(A& a) {
  if constexpr (std::is_same_v<A, const ImageDescriptor*>) {
    a = image<4>();
  } else if constexpr (std::is_pointer_v<A>) {
    a = pixels().bytes;
  } else if constexpr (std::is_floating_point_v<A>) {
    a = A(int(rng()() % 20001) - 10000) / A(100);
  } else if constexpr (std::is_integral_v<A>) {
    a = A(rng()()) ^ A(uint64_t(rng()()) << 31);
  } else {  // a vector: every lane
    using E = std::remove_reference_t<decltype(a[0])>;
    for (unsigned l = 0; l < sizeof(A) / sizeof(E); ++l) {
      E e;
      fill(e);
      a[l] = e;
    }
  }
}

template <class F> struct Signature;
template <class R, class... A>
struct Signature<R (*)(A...)> {
  using Args = std::tuple<std::remove_const_t<A>...>;
};

template <auto F>
void value_loop(int calls) {
  using Args = typename Signature<decltype(F)>::Args;
  static const Args* table = [] {
    static Args t[kInputs];
    for (Args& args : t) std::apply([](auto&... a) { (fill(a), ...); }, args);
    return t;
  }();
  uint32_t acc = 0;
  for (int i = 0; i < calls; ++i) acc ^= word(std::apply(F, table[i & kMask]));
  g_sink = acc;
}

void expand_mask_loop(int calls) {
  const Inputs& in = inputs();
  uint16_t m[4];
  uint32_t acc = 0;
  for (int i = 0; i < calls; ++i) {
    __ocl_expand_mask_4x16(uint32_t(in.texel[i & kMask]) * 2654435761u, &m[0], &m[1], &m[2], &m[3]);
    acc ^= m[0] ^ m[3];
  }
  g_sink = acc;
}

}  // namespace

void add_vector_rows(std::vector<Row>& rows) {
#define TK_VALUE_ROW(name) rows.push_back({#name, value_loop<name>, true});
  TK_VALUE_ROW(isOutOfBoundsInt)
  TK_VALUE_ROW(extract_pixel_pointer_quad)
  TK_VALUE_ROW(Unnormalize)
  TK_VALUE_ROW(ProjectNearest)
  TK_VALUE_ROW(ProjectToEdgeInt)
  TK_VALUE_ROW(frac)
  TK_VALUE_ROW(cvt_to_norm)
  TK_VALUE_ROW(luminance_post_process)
  TK_VALUE_ROW(SampleImage1DFloat)
  TK_VALUE_ROW(SampleImage2DFloat)
  TK_VALUE_ROW(SampleImage2DFloatCh1)
  TK_VALUE_ROW(SampleImage3DFloat)
  TK_VALUE_ROW(__ocl_helper_clz_v1u32)
  TK_VALUE_ROW(__ocl_helper_clz_v4u32)
  TK_VALUE_ROW(__ocl_helper_ctz_v8u32)
  TK_VALUE_ROW(__ocl_helper_clz_v16u8)
  TK_VALUE_ROW(__ocl_helper_ctz_v16u32)
  TK_VALUE_ROW(__ocl_helper_clz_v8u64)
  TK_VALUE_ROW(__ocl_zext_v4i16_v4i32)
  TK_VALUE_ROW(__ocl_sext_v3i8_v3i32)
  TK_VALUE_ROW(__ocl_sext_v16i8_v16i32)
  TK_VALUE_ROW(__ocl_zext_v8i32_v8i64)
  TK_VALUE_ROW(__ocl_trunc_v8i64_v8i32)
  TK_VALUE_ROW(__ocl_trunc_v16i64_v16i32)
  TK_VALUE_ROW(__ocl_trunc_double4_float4)
  TK_VALUE_ROW(__ocl_trunc_double16_float16)
  TK_VALUE_ROW(__ocl_select_v8i64)
  TK_VALUE_ROW(__ocl_select_v16i32)
#undef TK_VALUE_ROW
  rows.push_back({"__ocl_expand_mask_4x16", expand_mask_loop, true});
}

}  // namespace bench
