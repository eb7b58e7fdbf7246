// Nearest group reads of the nine unsigned-integer formats: the vector
// scheme of RGBA_UNSIGNED_INT8 (maxCoord test, addresses from base) and the
// per-work-item scheme of the others (scalar test, addresses from pixels).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "soa/soa_entries.h"
#include "support/child_process.h"

namespace {

using namespace soatest;
using tktest::GuardedBuffer;

template <int N>
void call(const GroupRead<N>& e, bool clamp, const ImageDescriptor& d, const Lanes<N>& x, const Lanes<N>& y,
          const void* base, Out<N>& o) {
  e.read(clamp, &d, x, y, base, o.c);
}

// Lane i must be the colour of (x_i, y_i) under the entry's own scheme.
template <int N>
void expect_lanes(const GroupRead<N>& e, bool clamp, const ImageDescriptor& d, const Lanes<N>& x,
                  const Lanes<N>& y, const void* base, const Out<N>& o) {
  const std::array<uint32_t, 4> border = {0, 0, 0, e.format.channels == 4 ? 0u : 1u};
  for (int i = 0; i < N; ++i) {
    bool outside = clamp && (e.vector_scheme ? !ref_inside(d, x[i], y[i]) : ref_scalar_outside(d, x[i], y[i]));
    const void* storage = e.vector_scheme ? base : d.pixels;
    const unsigned char* texel =
        reinterpret_cast<const unsigned char*>(ref_address(d, uintptr_t(storage), x[i], y[i]));
    std::array<uint32_t, 4> want = outside ? border : ref_decode(texel, e.format);
    tk_uint4 scalar = outside ? tk_uint4{0, 0, 0, 0} : e.load_pixel(texel);
    for (int k = 0; k < 4; ++k) {
      ASSERT_EQ(o.c[k][i], want[k]) << e.name << " N=" << N << (clamp ? " CLAMP" : " NO_CLAMP") << " lane " << i
                                    << " (" << x[i] << "," << y[i] << ") channel " << k;
      if (!outside) ASSERT_EQ(o.c[k][i], scalar[k]);
    }
  }
}

// An image whose storage lies flush against a guard page at its start or
// its end (its last texel, not the last row's padding, the last bytes), so
// that a read one texel or row outside faults.
struct GuardedImage {
  std::unique_ptr<GuardedBuffer> buffer;
  ImageDescriptor d;
  GuardedImage(std::mt19937& rng, UintFormat f, int w, int h, int row_pad, uint32_t bounds_mask, bool at_end) {
    buffer = std::make_unique<GuardedBuffer>(size_t((w * f.bytes() + row_pad) * (h - 1) + w * f.bytes()), at_end);
    for (size_t b = 0; b < buffer->size(); ++b) buffer->data()[b] = uint8_t(rng());
    d = tktest::make_descriptor(w, h, 1, f.bytes(), bounds_mask, row_pad, 0, buffer->data());
  }
};

template <int N>
void check_random(std::mt19937& rng) {
  for (const GroupRead<N>& e : kGroupReads<N>) {
    for (int round = 0; round < 60; ++round) {
      int w = 1 + rng() % 7, h = 1 + rng() % 7;
      bool at_end = round % 2;
      int row_pad = 16 * (round % 3 == 1);
      // Two images of the same shape: the descriptor's pixels and the base
      // argument point at different contents.
      GuardedImage pixels(rng, e.format, w, h, row_pad, round % 3 ? 0x00FF : 0x0FFF, at_end);
      GuardedImage other(rng, e.format, w, h, row_pad, 0x00FF, at_end);
      const void* base = round % 5 == 0 && !e.vector_scheme ? nullptr : other.buffer->data();
      for (bool clamp : {true, false}) {
        Lanes<N> x, y;
        for (int i = 0; i < N; ++i) {
          x[i] = clamp ? int32_t(rng() % (w + 4)) - 2 : int32_t(rng() % w);
          y[i] = clamp ? int32_t(rng() % (h + 4)) - 2 : int32_t(rng() % h);
        }
        Out<N> o;
        call<N>(e, clamp, pixels.d, x, y, base, o);
        expect_lanes<N>(e, clamp, pixels.d, x, y, base, o);
      }
    }
  }
}

TEST(SoaRead, RandomGroupsAgreeWithPerLaneReads) {
  std::mt19937 rng(5);
  check_random<4>(rng);
  check_random<8>(rng);
  check_random<16>(rng);
}

// An image stored bottom-up: a negative row pitch, the descriptor's pixels
// and the base pointing at row 0, the last row in memory, so that every row
// but the first lies below them (a negative offset counts below its base).
// Every other round the work-items lie side by side along rows, 8 to a row.
template <int N>
void check_bottom_up(std::mt19937& rng) {
  constexpr int w = 9, h = 4;
  for (const GroupRead<N>& e : kGroupReads<N>) {
    const int row = w * e.format.bytes();
    GuardedBuffer memory(size_t(h * row));
    for (size_t b = 0; b < memory.size(); ++b) memory.data()[b] = uint8_t(rng());
    const unsigned char* storage = memory.data() + (h - 1) * row;
    ImageDescriptor d = tktest::make_descriptor(w, h, 1, e.format.bytes(), 0x00FF, 0, 0, storage);
    d.pitch.y = -row;
    for (int round = 0; round < 20; ++round)
      for (bool clamp : {true, false}) {
        Lanes<N> x, y;
        bool side_by_side = round % 2 == 0;
        for (int i = 0; i < N; ++i) {
          x[i] = side_by_side ? i % 8 : clamp ? int32_t(rng() % (w + 4)) - 2 : int32_t(rng() % w);
          y[i] = side_by_side ? (i / 8 + 1) % h : clamp ? int32_t(rng() % (h + 4)) - 2 : int32_t(rng() % h);
        }
        Out<N> o;
        call<N>(e, clamp, d, x, y, storage, o);
        expect_lanes<N>(e, clamp, d, x, y, storage, o);
      }
  }
}

TEST(SoaRead, BottomUpImageReadsRowsBelowItsBase) {
  std::mt19937 rng(17);
  check_bottom_up<4>(rng);
  check_bottom_up<8>(rng);
  check_bottom_up<16>(rng);
}

// Descriptors under which every work-item is outside for one scheme; the
// storage the scheme would read is an address that faults.
struct AllOutsideCase {
  const char* what;
  uint32_t bounds_mask;
  tk_int4 size, max_coord;
  bool vector_scheme;
};

const AllOutsideCase kAllOutside[] = {
    {"maxCoord test ignores boundsMask 0", 0x0000, {6, 5, 1, 1}, {5, 4, 0, 0}, true},
    {"z lane of size 0 under boundsMask 0x0FFF", 0x0FFF, {6, 5, 0, 1}, {5, 4, -1, 0}, false},
    {"w lane of size 0 under boundsMask 0xFFFF", 0xFFFF, {6, 5, 1, 0}, {5, 4, 0, -1}, false},
};

template <int N>
void check_all_outside() {
  GuardedBuffer guard(16);
  for (const AllOutsideCase& c : kAllOutside) {
    for (const GroupRead<N>& e : kGroupReads<N>) {
      if (e.vector_scheme != c.vector_scheme) continue;
      ImageDescriptor d = tktest::make_descriptor(6, 5, 1, e.format.bytes(), c.bounds_mask, 0, 0, guard.invalid());
      d.size = c.size;
      d.maxCoord = c.max_coord;
      Lanes<N> x, y;
      for (int i = 0; i < N; ++i) {
        // Per-work-item cases keep x and y inside; the vector case puts them outside.
        x[i] = c.vector_scheme ? (i % 2 ? -1 - i : 6 + i) : i % 6;
        y[i] = c.vector_scheme ? i % 5 : i % 5;
      }
      Out<N> o;
      call<N>(e, true, d, x, y, guard.invalid(), o);
      for (int i = 0; i < N; ++i)
        for (int k = 0; k < 4; ++k)
          ASSERT_EQ(o.c[k][i], k == 3 && e.format.channels < 4 ? 1u : 0u) << c.what << " " << e.name << " N=" << N;
    }
  }
}

// The per-work-item reads under a boundsMask that selects z of size 0 keep
// the rules, which define the result; the checked library lets them through
// with one warning line per entry.
template <int N>
std::string lacking_axis_warnings() {
  std::string lines;
  for (const GroupRead<N>& e : kGroupReads<N>)
    if (!e.vector_scheme)
      lines += "texelkit-checked: soa" + std::to_string(N) + "_read_sample_NEAREST_CLAMP_" + e.name +
               ": warning: image boundsMask 0x0fff selects axis z, which the image lacks (size.z 0): every "
               "coordinate is outside\n";
  return lines;
}

TEST(SoaRead, AllOutsideReturnsBorderWithoutReading) {
  std::string warnings = tktest::stderr_of([] {
    check_all_outside<4>();
    check_all_outside<8>();
    check_all_outside<16>();
  });
  std::string want =
      tktest::checked_library() ? lacking_axis_warnings<4>() + lacking_axis_warnings<8>() + lacking_axis_warnings<16>()
                                : "";
  EXPECT_EQ(tktest::without_callers(warnings), want);
}

// The worked example: a 6x5 image, lanes 1 and 3 outside.
TEST(SoaRead, MixedGroupOfFour) {
  alignas(16) unsigned char pixels[5][6][4], base[5][6][4];
  for (int b = 0; b < 120; ++b) {
    reinterpret_cast<unsigned char*>(pixels)[b] = uint8_t(b + 1);
    reinterpret_cast<unsigned char*>(base)[b] = uint8_t(200 - b);
  }
  ImageDescriptor d = tktest::make_descriptor(6, 5, 1, 1, 0x00FF, 0, 0, pixels);
  d.size = tk_int4{6, 5, 1, 1};
  d.maxCoord = tk_int4{5, 4, 0, 0};
  tk_int4 x = {0, 7, 1, -1}, y = {0, 1, 2, 3};
  alignas(16) tk_uint4 r, g, b, a;
  soa4_read_sample_NEAREST_CLAMP_R_UNSIGNED_INT8(&d, x, y, base, &r, &g, &b, &a);
  const unsigned char* p = &pixels[0][0][0];
  EXPECT_TRUE(tktest::same_bits(r, tk_uint4{p[0], 0, p[1 + 2 * 6], 0}));
  EXPECT_TRUE(tktest::same_bits(g, tk_uint4{0, 0, 0, 0}));
  EXPECT_TRUE(tktest::same_bits(b, tk_uint4{0, 0, 0, 0}));
  EXPECT_TRUE(tktest::same_bits(a, tk_uint4{1, 1, 1, 1}));

  d.pitch = tk_int4{4, 24, 120, 0};
  soa4_read_sample_NEAREST_CLAMP_RGBA_UNSIGNED_INT8(&d, x, y, base, &r, &g, &b, &a);
  EXPECT_TRUE(tktest::same_bits(r, tk_uint4{base[0][0][0], 0, base[2][1][0], 0}));
  EXPECT_TRUE(tktest::same_bits(a, tk_uint4{base[0][0][3], 0, base[2][1][3], 0}));
}

}  // namespace
