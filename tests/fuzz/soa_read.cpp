// Group reads of the nine unsigned-integer formats for 4, 8 and 16
// work-items on 1D and 2D images. CLAMP reads take any coordinates and must
// not fault; NO_CLAMP reads take coordinates inside the image. Lane i equals
// the reference colour of (x_i, y_i) under the entry's scheme: the group test
// against maxCoord and addresses from base for RGBA_UNSIGNED_INT8, the scalar
// test on (x_i, y_i, 0, 0) and addresses from pixels for the others. The
// address source the scheme does not use is a faulting decoy.
#include "fuzz/fuzz_image.h"
#include "soa/soa_entries.h"

namespace {

using namespace soatest;

template <int N>
void run(tkfuzz::Input& in) {
  const GroupRead<N>& e = kGroupReads<N>[size_t(in.below(int(kGroupReads<N>.size())))];
  bool clamp = in.below(2);
  tkfuzz::Image image(in, e.format.bytes(), 1, 2);
  const ImageDescriptor& d = *image.desc();
  Lanes<N> x, y;
  for (int i = 0; i < N; ++i) {
    x[i] = clamp ? in.coord(d.size.x) : in.inside(d.size.x);
    y[i] = clamp ? in.coord(d.size.y) : in.inside(d.size.y);
  }
  // The scheme's own source of addresses; the other one is a decoy.
  if (!e.vector_scheme) image.set_pixels(image.base());
  const void* base = e.vector_scheme ? image.base() : image.decoy();
  image.fill(in);
  alignas(64) ULanes<N> out[4];
  e.read(clamp, &d, x, y, base, out);
  const std::array<uint32_t, 4> border = {0, 0, 0, e.format.channels == 4 ? 0u : 1u};
  for (int i = 0; i < N; ++i) {
    bool outside = clamp && (e.vector_scheme ? !ref_inside(d, x[i], y[i]) : ref_scalar_outside(d, x[i], y[i]));
    auto texel = reinterpret_cast<const unsigned char*>(uintptr_t(ref_address(d, uintptr_t(image.base()), x[i], y[i])));
    std::array<uint32_t, 4> want = outside ? border : ref_decode(texel, e.format);
    for (int k = 0; k < 4; ++k) TKFUZZ_CHECK(out[k][i] == want[k]);
  }
  TKFUZZ_CHECK(image.slack_intact());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tkfuzz::Input in(data, size);
  tkfuzz::with_group_size(in, [&](auto n) { run<decltype(n)::value>(in); });
  return 0;
}
