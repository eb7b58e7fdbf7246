// Group reads of the nine unsigned-integer formats for 4, 8 and 16
// work-items on 1D and 2D images. CLAMP reads take any coordinates and must
// not fault; NO_CLAMP reads take coordinates inside the image. Lane i equals
// the reference colour of (x_i, y_i) under the entry's scheme: the group test
// against maxCoord and addresses from base for RGBA_UNSIGNED_INT8, the scalar
// test on (x_i, y_i, 0, 0) and addresses from pixels for the others.
#include <string>
#include <vector>

#include "frame/export.h"
#include "fuzz/fuzz_image.h"
#include "soa/soa_test.h"

namespace {

using namespace soatest;

template <int N>
struct Entry {
  using I = typename Group<N>::I;
  using U = typename Group<N>::U;
  using Fn = void (*)(const ImageDescriptor*, I, I, const void*, U*, U*, U*, U*);
  const char* name;
  UintFormat format;
  Fn read[2];  // NO_CLAMP, CLAMP
  bool vector_scheme() const { return std::string(name) == "RGBA_UNSIGNED_INT8"; }
};

constexpr int channels_of(const char* order) { return order[1] == '\0' ? 1 : order[2] == '\0' ? 2 : 4; }

#define TK_ROW(N, O, T, BYTES)                              \
  {#O "_" #T,                                               \
   {channels_of(#O), BYTES / channels_of(#O)},              \
   {soa##N##_read_sample_NEAREST_NO_CLAMP_##O##_##T, soa##N##_read_sample_NEAREST_CLAMP_##O##_##T}},
template <int N> const std::vector<Entry<N>> kEntries;
template <> const std::vector<Entry<4>> kEntries<4> = {
#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA) TK_WHEN(SOA, TK_ROW(4, O, T, BYTES))
#include "frame/formats.def"
};
template <> const std::vector<Entry<8>> kEntries<8> = {
#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA) TK_WHEN(SOA, TK_ROW(8, O, T, BYTES))
#include "frame/formats.def"
};
template <> const std::vector<Entry<16>> kEntries<16> = {
#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA) TK_WHEN(SOA, TK_ROW(16, O, T, BYTES))
#include "frame/formats.def"
};
#undef TK_ROW

template <int N>
void run(tkfuzz::Input& in) {
  const Entry<N>& e = kEntries<N>[size_t(in.below(int(kEntries<N>.size())))];
  bool clamp = in.below(2);
  tkfuzz::Image image(in, e.format.bytes(), 1, 2);
  const ImageDescriptor& d = *image.desc();
  Lanes<N> x, y;
  for (int i = 0; i < N; ++i) {
    x[i] = clamp ? in.coord(d.size.x) : in.inside(d.size.x);
    y[i] = clamp ? in.coord(d.size.y) : in.inside(d.size.y);
  }
  image.fill(in);
  alignas(64) ULanes<N> out[4];
  using U = typename Entry<N>::U;
  e.read[clamp](&d, to_vec<typename Entry<N>::I>(x), to_vec<typename Entry<N>::I>(y), image.base(),
                reinterpret_cast<U*>(&out[0]), reinterpret_cast<U*>(&out[1]), reinterpret_cast<U*>(&out[2]),
                reinterpret_cast<U*>(&out[3]));
  const std::array<uint32_t, 4> border = {0, 0, 0, e.format.channels == 4 ? 0u : 1u};
  for (int i = 0; i < N; ++i) {
    bool outside = clamp && (e.vector_scheme() ? !ref_inside(d, x[i], y[i]) : ref_scalar_outside(d, x[i], y[i]));
    auto texel = reinterpret_cast<const unsigned char*>(uintptr_t(ref_address(d, uintptr_t(image.base()), x[i], y[i])));
    std::array<uint32_t, 4> want = outside ? border : ref_decode(texel, e.format);
    for (int k = 0; k < 4; ++k) TKFUZZ_CHECK(out[k][i] == want[k]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tkfuzz::Input in(data, size);
  switch (in.below(3)) {
    case 0: run<4>(in); break;
    case 1: run<8>(in); break;
    default: run<16>(in); break;
  }
  return 0;
}
