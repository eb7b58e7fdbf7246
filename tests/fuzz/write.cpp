// Writes: the scalar write of every format at one texel, and the group write
// of the nine unsigned-integer formats for 4, 8 and 16 work-items at texels
// of the image (coinciding texels included), any colour bits. A copy of the
// whole image with the reference encoding applied in work-item order must
// equal the image afterwards: exactly the written texels' bytes change. The
// image lies against a guard page on one side, so a store past it faults,
// and canary bytes on the other, which must be intact afterwards.
#include <vector>

#include "codecs/encode_reference.h"
#include "fuzz/fuzz_image.h"
#include "soa/soa_entries.h"

namespace {

using soatest::GroupWrite;
using soatest::kGroupWrites;
using soatest::ULanes;

// A texel inside the image's axes; any value in the others (pitch 0).
tk_int4 texel_in(tkfuzz::Input& in, const tkfuzz::Image& image) {
  tk_int4 c;
  for (int a = 0; a < 4; ++a) c[a] = a < image.dims() ? in.inside(image.size(a)) : in.coord(image.size(a));
  return c;
}

void scalar_write(tkfuzz::Input& in) {
  const tktest::Format& f = tktest::all_formats()[size_t(in.below(int(tktest::kFormatCount)))];
  tkfuzz::Image image(in, f.bytes);
  const unsigned char* texel = image.address(texel_in(in, image));
  uint32_t colour[4] = {in.word(), in.word(), in.word(), in.word()};
  image.fill(in);
  std::vector<unsigned char> want(image.base(), image.base() + image.extent());
  std::vector<uint8_t> bytes = tktest::ref_encode(f, colour);
  std::copy(bytes.begin(), bytes.end(), want.begin() + (texel - image.base()));
  f.write(colour, const_cast<unsigned char*>(texel));
  TKFUZZ_CHECK(std::equal(want.begin(), want.end(), image.base()));
  TKFUZZ_CHECK(image.slack_intact());
}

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
  TKFUZZ_CHECK(image.slack_intact());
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
