// Nearest translations of any float coordinate (NaN, infinities and huge
// values included) against the per-lane reference, each followed by a CLAMP
// read of the translated coordinate, which must not fault and must return
// the border or the decoded texel.
#include "coords/nearest_reference.h"
#include "fuzz/reference_reads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tkfuzz::Input in(data, size);
  size_t fi = size_t(in.below(tkfuzz::kFormatCount));
  const tkfuzz::Format& f = tkfuzz::format(fi);
  tkfuzz::Image image(in, f.bytes);
  tk_float4 coord = in.real4();
  image.fill(in);
  for (const tkref::Translation& t : tkref::kTranslations) {
    tk_int4 want = tkref::translate(t.mode, t.normalized, coord, *image.desc());
    tk_int4 got = t.get(coord, image.desc());
    TKFUZZ_CHECK(tktest::same_bits(got, want));
    alignas(16) tk_int4 stored;
    tk_float4 zeros = t.store(coord, image.desc(), &stored);
    TKFUZZ_CHECK(tktest::same_bits(stored, want));
    TKFUZZ_CHECK(tktest::same_bits(zeros, tk_float4{0.0f, 0.0f, 0.0f, 0.0f}));
    TKFUZZ_CHECK(tktest::same_bits(f.nearest_clamp(got, image.desc(), image.base()),
                                   tkfuzz::nearest(image, f, want)));
  }
  return 0;
}
