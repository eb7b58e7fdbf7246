// Writes: the scalar write of every format at one texel, and the group write
// of the nine unsigned-integer formats for 4, 8 and 16 work-items at texels
// of the image (coinciding texels included), any colour bits. A copy of the
// whole image with the reference encoding applied in work-item order must
// equal the image afterwards: exactly the written texels' bytes change. The
// image lies against guard pages, so a store past it faults.
#include <vector>

#include "codecs_encode/formats_under_test.h"
#include "frame/export.h"
#include "fuzz/fuzz_image.h"
#include "soa/soa_test.h"

namespace {

using soatest::Group;
using soatest::to_vec;
using soatest::ULanes;

// A texel inside the image's axes; any value in the others (pitch 0).
tk_int4 texel_in(tkfuzz::Input& in, const tkfuzz::Image& image) {
  tk_int4 c;
  for (int a = 0; a < 4; ++a) c[a] = a < image.dims() ? in.inside(image.size(a)) : in.coord(image.size(a));
  return c;
}

void scalar_write(tkfuzz::Input& in) {
  const tktest::FormatUnderTest& f = tktest::kFormats[size_t(in.below(int(std::size(tktest::kFormats))))];
  tkfuzz::Image image(in, f.bytes);
  const unsigned char* texel = image.address(texel_in(in, image));
  uint32_t colour[4] = {in.word(), in.word(), in.word(), in.word()};
  image.fill(in);
  std::vector<unsigned char> want(image.base(), image.base() + image.extent());
  std::vector<uint8_t> bytes = tktest::ref_encode(f, colour);
  std::copy(bytes.begin(), bytes.end(), want.begin() + (texel - image.base()));
  f.write(colour, const_cast<unsigned char*>(texel));
  TKFUZZ_CHECK(std::equal(want.begin(), want.end(), image.base()));
}

template <int N>
struct GroupWrite {
  soatest::UintFormat format;
  void (*write)(void* const* texel, const ULanes<N> (&c)[4]);
};

constexpr int channels_of(const char* order) { return order[1] == '\0' ? 1 : order[2] == '\0' ? 2 : 4; }

#define TK_PTR(i) t[i]
#define L4(M) M(0), M(1), M(2), M(3)
#define L8(M) L4(M), M(4), M(5), M(6), M(7)
#define L16(M) L8(M), M(8), M(9), M(10), M(11), M(12), M(13), M(14), M(15)
#define TK_ROW(N, LIST, O, T, BYTES)                                                                     \
  {{channels_of(#O), BYTES / channels_of(#O)}, [](void* const* t, const ULanes<N>(&c)[4]) {             \
     using U = Group<N>::U;                                                                           \
     soa##N##_write_sample_##O##_##T(LIST(TK_PTR), to_vec<U>(c[0]), to_vec<U>(c[1]), to_vec<U>(c[2]), \
                                     to_vec<U>(c[3]));                                                \
   }},
template <int N> const std::vector<GroupWrite<N>> kGroupWrites;
template <> const std::vector<GroupWrite<4>> kGroupWrites<4> = {
#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA) TK_WHEN(SOA, TK_ROW(4, L4, O, T, BYTES))
#include "frame/formats.def"
};
template <> const std::vector<GroupWrite<8>> kGroupWrites<8> = {
#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA) TK_WHEN(SOA, TK_ROW(8, L8, O, T, BYTES))
#include "frame/formats.def"
};
template <> const std::vector<GroupWrite<16>> kGroupWrites<16> = {
#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA) TK_WHEN(SOA, TK_ROW(16, L16, O, T, BYTES))
#include "frame/formats.def"
};
#undef TK_ROW

template <int N>
void group_write(tkfuzz::Input& in) {
  const GroupWrite<N>& e = kGroupWrites<N>[size_t(in.below(int(kGroupWrites<N>.size())))];
  tkfuzz::Image image(in, e.format.bytes(), 1, 2);
  void* t[N];
  ULanes<N> c[4];
  for (int i = 0; i < N; ++i) {
    t[i] = const_cast<unsigned char*>(image.address(texel_in(in, image)));
    for (auto& channel : c) channel[i] = in.word();
  }
  image.fill(in);
  std::vector<unsigned char> want(image.base(), image.base() + image.extent());
  for (int i = 0; i < N; ++i)
    soatest::ref_encode({c[0][i], c[1][i], c[2][i], c[3][i]}, e.format,
                        want.data() + (static_cast<unsigned char*>(t[i]) - image.base()));
  e.write(t, c);
  TKFUZZ_CHECK(std::equal(want.begin(), want.end(), image.base()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tkfuzz::Input in(data, size);
  switch (in.below(4)) {
    case 0: scalar_write(in); break;
    case 1: group_write<4>(in); break;
    case 2: group_write<8>(in); break;
    default: group_write<16>(in); break;
  }
  return 0;
}
