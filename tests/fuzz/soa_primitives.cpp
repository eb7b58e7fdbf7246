// The group bounds test, texel addresses and RGBA_UNSIGNED_INT8 gathers for
// 4, 8 and 16 work-items: soa<N>_isInsideBoundsInt (ro, wo, rw),
// soa<N>_extract_pixel_pointer_quad (ro, rw), then
// soa<N>_load_pixel_RGBA_UNSIGNED_INT8_oob with the bounds test's mask or a
// mask of -1 and 0 lanes from the input, and the plain gather where every
// lane is inside. Coordinates are any values, mostly near the image. Per
// lane: inside is -1 exactly when 0 <= x <= maxCoord.x and 0 <= y <=
// maxCoord.y; the address is base + x*pitch.x + y*pitch.y modulo 2^32 (the
// descriptor's pixels is a decoy); a loaded lane holds the texel's four
// bytes, a masked one zeros, and its pointer (possibly outside the image,
// against a guard page) is never read.
#include "fuzz/fuzz_image.h"
#include "soa/soa_test.h"

namespace {

using namespace soatest;

template <int N>
void run(tkfuzz::Input& in) {
  using I = typename Group<N>::I;
  using U = typename Group<N>::U;
  tkfuzz::Image image(in, 4, 1, 2);
  image.set_pixels(image.decoy());
  const ImageDescriptor& d = *image.desc();
  Lanes<N> x, y;
  for (int i = 0; i < N; ++i) {
    x[i] = in.coord(d.size.x);
    y[i] = in.coord(d.size.y);
  }
  int variant = in.below(3);
  bool own_mask = in.below(2);
  Lanes<N> mask;
  for (int i = 0; i < N; ++i) mask[i] = in.below(2) ? -1 : 0;
  image.fill(in);

  auto inside_entry = variant == 0 ? TK_SOA_ENTRY(isInsideBoundsInt_ro)
                      : variant == 1 ? TK_SOA_ENTRY(isInsideBoundsInt_wo)
                                     : TK_SOA_ENTRY(isInsideBoundsInt_rw);
  Lanes<N> inside = to_lanes<Lanes<N>>(inside_entry(&d, to_vec<I>(x), to_vec<I>(y)));
  void* slot[N];
  void* base = image.base();
  spread_lanes<N>([&](auto... i) {
    if (variant == 1) TK_SOA_ENTRY(extract_pixel_pointer_quad_rw)(&d, to_vec<I>(x), to_vec<I>(y), base, &slot[i]...);
    else TK_SOA_ENTRY(extract_pixel_pointer_quad_ro)(&d, to_vec<I>(x), to_vec<I>(y), base, &slot[i]...);
  });
  bool all_inside = true;
  for (int i = 0; i < N; ++i) {
    bool want = ref_inside(d, x[i], y[i]);
    all_inside = all_inside && want;
    TKFUZZ_CHECK(inside[i] == (want ? -1 : 0));
    TKFUZZ_CHECK(uintptr_t(slot[i]) == ref_address(d, uintptr_t(base), x[i], y[i]));
    // Lanes the mask loads must point at texels of the image.
    if (own_mask && !want) mask[i] = 0;
  }
  if (!own_mask) mask = inside;

  Out<N> out;
  auto channel = [&](int k) { return reinterpret_cast<U*>(&out.c[k]); };
  auto expect = [&](const Lanes<N>& m) {
    for (int i = 0; i < N; ++i)
      for (int k = 0; k < 4; ++k)
        TKFUZZ_CHECK(out.c[k][i] == (m[i] ? static_cast<const unsigned char*>(slot[i])[k] : 0u));
  };
  spread_lanes<N>([&](auto... i) {
    TK_SOA_ENTRY(load_pixel_RGBA_UNSIGNED_INT8_oob)(to_vec<I>(mask), slot[i]..., channel(0), channel(1), channel(2),
                                                    channel(3));
  });
  expect(mask);
  if (all_inside) {
    Out<N> fresh;
    out = fresh;
    spread_lanes<N>([&](auto... i) {
      TK_SOA_ENTRY(load_pixel_RGBA_UNSIGNED_INT8)(slot[i]..., channel(0), channel(1), channel(2), channel(3));
    });
    Lanes<N> all;
    all.fill(-1);
    expect(all);
  }
  TKFUZZ_CHECK(image.slack_intact());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tkfuzz::Input in(data, size);
  tkfuzz::with_group_size(in, [&](auto n) { run<decltype(n)::value>(in); });
  return 0;
}
