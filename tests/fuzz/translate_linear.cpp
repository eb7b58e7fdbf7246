// Linear translations of any float coordinate (NaN, infinities and huge
// values included) against the per-lane reference, each followed by the
// CLAMP linear read of the image's dimension at the translated corners,
// which must not fault and must equal the reference blend; where every
// corner lies inside, the NO_CLAMP read as well.
#include "coords/linear_reference.h"
#include "fuzz/linear_reads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tkfuzz::Input in(data, size);
  const auto& formats = tkfuzz::linear_formats();
  const tkfuzz::LinearFormat& f = formats[size_t(in.below(int(formats.size())))];
  tkfuzz::Image image(in, f.format->bytes);
  tk_float4 coord = in.real4();
  image.fill(in);
  int dim = image.dims();
  for (int m = 0; m < 6; ++m) {
    tkref::Lanes want = tkref::translate(tkref::Mode(m), coord, *image.desc());
    alignas(16) tk_int4 lower, upper;
    tk_float4 weights = tkref::translation_entry[m](coord, image.desc(), &lower, &upper);
    TKFUZZ_CHECK(tktest::same_bits(lower, want.lower));
    TKFUZZ_CHECK(tktest::same_bits(upper, want.upper));
    TKFUZZ_CHECK(tktest::same_floats(weights, want.weights));
    tk_float4 expected = tkref::read(f.reference, dim, true, lower, upper, weights, *image.desc(), image.base());
    TKFUZZ_CHECK(tktest::same_floats(f.entries.read[dim - 1][1](lower, upper, weights, image.desc(), image.base()),
                                     expected));
    bool inside = true;
    for (int a = 0; a < dim; ++a)
      inside = inside && lower[a] >= 0 && lower[a] < image.size(a) && upper[a] >= 0 && upper[a] < image.size(a);
    if (inside) {
      expected = tkref::read(f.reference, dim, false, lower, upper, weights, *image.desc(), image.base());
      TKFUZZ_CHECK(tktest::same_floats(
          f.entries.read[dim - 1][0](lower, upper, weights, image.desc(), image.base()), expected));
    }
  }
  return 0;
}
