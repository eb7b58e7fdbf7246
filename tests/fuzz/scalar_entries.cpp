// The scalar entries that neither translate, read nor write an image, each
// against its per-lane reference: the bounds test and texel address
// primitives, Unnormalize, ProjectNearest, ProjectToEdgeInt, frac,
// luminance_post_process, cvt_to_norm, the four blends, every decoder
// (load_pixel_*, load_value_*) at a texel flush against a guard page, and
// the fallback and pass-through entries. Float lanes take any bit pattern.
#include <cmath>
#include <cstring>

#include "fuzz/reference_reads.h"
#include "sampling/read_reference.h"
#include "soa/soa_test.h"

namespace {

using tktest::convert_integral;
using tktest::same_bits;
using tktest::same_floats;

tk_int4 coord4(tkfuzz::Input& in, const ImageDescriptor& d) {
  return tk_int4{in.coord(d.size.x), in.coord(d.size.y), in.coord(d.size.z), in.coord(d.size.w)};
}

// Per lane: 0xF << 4i where the lane is below 0 or not below size, then
// ANDed with boundsMask.
uint32_t ref_out_of_bounds(tk_int4 c, const ImageDescriptor& d) {
  uint32_t m = 0;
  for (int i = 0; i < 4; ++i)
    if (c[i] < 0 || c[i] >= d.size[i]) m |= 0xFu << (4 * i);
  return m & d.boundsMask;
}

// The conversion of cvt_to_norm: round to nearest even; NaN and values
// outside the int32 range give INT32_MIN.
int32_t ref_convert(float v) {
  if (std::isnan(v) || v >= 2147483648.0f || v < -2147483648.0f) return INT32_MIN;
  return int32_t(std::nearbyint(v));
}

void image_primitives(tkfuzz::Input& in, int op) {
  tkfuzz::Image image(in, 1 << in.below(5));
  const ImageDescriptor& d = *image.desc();
  tk_int4 c = coord4(in, d);
  tk_float4 f = in.real4();
  switch (op) {
    case 0: TKFUZZ_CHECK(isOutOfBoundsInt(c, &d) == ref_out_of_bounds(c, d)); break;
    case 1: TKFUZZ_CHECK(extract_pixel_pointer_quad(c, &d, image.base()) == image.address(c)); break;
    case 2: {
      tk_float4 want;
      for (int i = 0; i < 4; ++i) want[i] = f[i] * d.sizeF[i];
      TKFUZZ_CHECK(same_floats(Unnormalize(f, &d), want));
      break;
    }
    default: {
      tk_int4 want;
      for (int i = 0; i < 4; ++i) want[i] = std::max(std::min(c[i], d.maxCoord[i]), 0);
      TKFUZZ_CHECK(same_bits(ProjectToEdgeInt(c, &d), want));
    }
  }
}

void lane_functions(tkfuzz::Input& in, int op) {
  tk_float4 a = in.real4(), b = in.real4(), c = in.real4();
  tk_float4 want;
  switch (op) {
    case 0: {
      tk_int4 r;
      for (int i = 0; i < 4; ++i) r[i] = convert_integral(std::floor(a[i]));
      TKFUZZ_CHECK(same_bits(ProjectNearest(a), r));
      return;
    }
    case 1:
      for (int i = 0; i < 4; ++i) want[i] = a[i] - std::floor(a[i]);
      TKFUZZ_CHECK(same_floats(frac(a), want));
      return;
    case 2:
      want = a;
      want.w = 1.0f;
      TKFUZZ_CHECK(same_bits(luminance_post_process(a), want));
      return;
    default: {
      // min(product, scale) yields scale for a NaN product; max(v, low)
      // yields low for a NaN v.
      tk_int4 r;
      for (int i = 0; i < 4; ++i) {
        float v = a[i] * b[i];
        v = v < b[i] ? v : b[i];
        v = v > c[i] ? v : c[i];
        r[i] = ref_convert(v);
      }
      TKFUZZ_CHECK(same_bits(cvt_to_norm(a, b, c), r));
    }
  }
}

void blends(tkfuzz::Input& in) {
  tk_float4 t[8];
  for (tk_float4& v : t) v = in.real4();
  tk_float4 w = in.real4();
  tk_float4 want1;
  for (int l = 0; l < 4; ++l) want1[l] = std::fmaf(w.x, t[1][l], (1.0f - w.x) * t[0][l]);
  TKFUZZ_CHECK(same_floats(SampleImage1DFloat(t[0], t[1], w), want1));
  for (int dim = 2; dim <= 3; ++dim) {
    tk_float4 colour[8];
    float weight[8];
    for (int k = 0; k < 1 << dim; ++k) {
      colour[k] = t[tkref::accumulation_digit(k)];
      weight[k] = tkref::corner_weight(dim, tkref::accumulation_digit(k), w);
    }
    tk_float4 got = dim == 2 ? SampleImage2DFloat(t[0], t[1], t[2], t[3], w)
                             : SampleImage3DFloat(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], w);
    TKFUZZ_CHECK(same_floats(got, tkref::blend(1 << dim, colour, weight)));
  }
  const float v[4] = {t[0].x, t[1].x, t[2].x, t[3].x};
  float s = tkref::single_channel(v, w.x, w.y);
  TKFUZZ_CHECK(same_floats(SampleImage2DFloatCh1(tk_float4{v[0], v[1], v[2], v[3]}, w), tk_float4{s, s, s, s}));
}

void decoders(tkfuzz::Input& in) {
  const tkfuzz::Format& f = tkfuzz::format(size_t(in.below(int(tkfuzz::kFormatCount))));
  tkfuzz::Image image(in, f.bytes);
  tk_int4 c;
  for (int a = 0; a < 4; ++a) c[a] = a < image.dims() ? in.inside(image.size(a)) : 0;
  image.fill(in);
  const unsigned char* texel = image.address(c);
  tk_uint4 want = tkdecode::reference(f, texel);
  TKFUZZ_CHECK(same_bits(f.load_pixel(texel), want));
  if (f.load_value) TKFUZZ_CHECK(tktest::u32(f.load_value(texel)) == tkdecode::returned_as_float(want[0]));
}

// Zeros in exactly the 4 x N lanes behind the result pointers; the bytes
// around them keep their marker.
template <int N>
void undefined_group(tkfuzz::Input& in, const ImageDescriptor* d) {
  using I = typename soatest::Group<N>::I;
  using U = typename soatest::Group<N>::U;
  alignas(64) unsigned char slots[4 * 128];
  std::memset(slots, 0xE7, sizeof slots);
  soatest::Lanes<N> x, y;
  for (int i = 0; i < N; ++i) x[i] = int32_t(in.word()), y[i] = int32_t(in.word());
  auto out = [&](int k) { return reinterpret_cast<U*>(slots + 128 * k + 64); };
  TK_SOA_ENTRY(read_sample_UNDEFINED_QUAD_INT)(d, soatest::to_vec<I>(x), soatest::to_vec<I>(y), nullptr, out(0),
                                               out(1), out(2), out(3));
  for (int b = 0; b < int(sizeof slots); ++b) {
    bool result = b % 128 >= 64 && b % 128 < 64 + 4 * N;
    TKFUZZ_CHECK(slots[b] == (result ? 0 : 0xE7));
  }
}

void fallbacks(tkfuzz::Input& in) {
  tkfuzz::Image image(in, 4);
  const ImageDescriptor* d = image.desc();
  tk_int4 c = coord4(in, *d);
  tk_float4 f = in.real4();
  uint32_t word = in.word();
  const tk_int4 zero = {0, 0, 0, 0};
  TKFUZZ_CHECK(same_bits(read_sample_UNDEFINED_QUAD_INT(c, d, image.decoy()), zero));
  TKFUZZ_CHECK(same_bits(read_sample_UNDEFINED_QUAD_FLOAT(c, d, image.decoy()), tk_float4{0, 0, 0, 0}));
  TKFUZZ_CHECK(same_bits(trans_coord_float_UNDEFINED(f, d), zero));
  alignas(16) tk_int4 out[2] = {c, c};
  TKFUZZ_CHECK(same_bits(trans_coord_float_float_UNDEFINED(f, d, &out[0], &out[1]), tk_float4{0, 0, 0, 0}));
  TKFUZZ_CHECK(same_bits(out[0], c) && same_bits(out[1], c));
  switch (in.below(3)) {
    case 0: undefined_group<4>(in, d); break;
    case 1: undefined_group<8>(in, d); break;
    default: undefined_group<16>(in, d); break;
  }
  TKFUZZ_CHECK(__translate_sampler_initializer(word) == word);
  void* handle = reinterpret_cast<void*>(uintptr_t(word));
  TKFUZZ_CHECK(__ocl_wpipe2ptr(handle) == handle && __ocl_rpipe2ptr(handle) == handle);
  dummyFnc();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tkfuzz::Input in(data, size);
  int op = in.below(11);
  if (op < 4) image_primitives(in, op);
  else if (op < 8) lane_functions(in, op - 4);
  else if (op == 8) blends(in);
  else if (op == 9) decoders(in);
  else fallbacks(in);
  return 0;
}
