// Scalar reads at integer coordinates: nearest reads of every format and
// linear reads (1D, 2D, 3D) of every float-class format. CLAMP reads take any
// coordinate and must not fault; NO_CLAMP reads take coordinates inside the
// image's axes (any value in the others, whose pitch is 0). Results equal the
// per-lane reference: the border or the reference-decoded texel, blended by
// the reference blend for linear reads.
#include "fuzz/linear_reads.h"

namespace {

tk_int4 coordinate(tkfuzz::Input& in, const tkfuzz::Image& image, bool clamp) {
  tk_int4 c;
  for (int a = 0; a < 4; ++a) c[a] = clamp || a >= image.dims() ? in.coord(image.size(a)) : in.inside(image.size(a));
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tkfuzz::Input in(data, size);
  bool clamp = in.below(2);
  if (in.below(2)) {
    size_t fi = size_t(in.below(tkfuzz::kFormatCount));
    const tkfuzz::Format& f = tkfuzz::format(fi);
    tkfuzz::Image image(in, f.bytes);
    tk_int4 c = coordinate(in, image, clamp);
    image.fill(in);
    tk_uint4 got = (clamp ? f.nearest_clamp : f.nearest_no_clamp)(c, image.desc(), image.base());
    tk_uint4 want = clamp ? tkfuzz::nearest(image, f, c) : tkdecode::reference(f, image.address(c));
    TKFUZZ_CHECK(tktest::same_bits(got, want));
  } else {
    const auto& formats = tkfuzz::linear_formats();
    const tkfuzz::LinearFormat& f = formats[size_t(in.below(int(formats.size())))];
    tkfuzz::Image image(in, f.format->bytes);
    int dim = 1 + in.below(image.dims());
    tk_int4 c0 = coordinate(in, image, clamp), c1 = coordinate(in, image, clamp);
    tk_float4 weights = in.real4();
    image.fill(in);
    tk_float4 got = f.entries.read[dim - 1][clamp](c0, c1, weights, image.desc(), image.base());
    TKFUZZ_CHECK(tktest::same_floats(got, tkref::read(f.reference, dim, clamp, c0, c1, weights, *image.desc(),
                                                      image.base())));
  }
  return 0;
}
