// Group bounds test and texel addresses, for every N and image type.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "soa/soa_test.h"

namespace {

using namespace soatest;

template <int N>
struct Entries {
  using I = typename Group<N>::I;
  using Inside = I (*)(const ImageDescriptor*, I, I);
  std::vector<Inside> inside = {TK_SOA_ENTRY(isInsideBoundsInt_ro), TK_SOA_ENTRY(isInsideBoundsInt_wo),
                                TK_SOA_ENTRY(isInsideBoundsInt_rw)};
  // Addresses through the ro and rw entries, lane i into slot i.
  static AddressLanes<N> addresses(int variant, const ImageDescriptor* d, I x, I y, void* base) {
    void* slot[N];
    spread_lanes<N>([&](auto... i) {
      if (variant == 0) TK_SOA_ENTRY(extract_pixel_pointer_quad_ro)(d, x, y, base, &slot[i]...);
      else TK_SOA_ENTRY(extract_pixel_pointer_quad_rw)(d, x, y, base, &slot[i]...);
    });
    AddressLanes<N> out;
    for (int i = 0; i < N; ++i) out[i] = uintptr_t(slot[i]);
    return out;
  }
};

// A descriptor whose z and w lanes of maxCoord and pitch, size, sizeF and
// boundsMask all hold values that must not matter. The fields in question
// are set here, not derived from a size (INT_MAX + 1 would overflow).
ImageDescriptor image(int max_x, int max_y, int pitch_x, int pitch_y) {
  ImageDescriptor d = tktest::make_descriptor(1, 1, 1, pitch_x, 0x000F);
  d.maxCoord = tk_int4{max_x, max_y, -7, INT_MIN};
  d.size = tk_int4{0, 0, 0, 0};
  d.pitch = tk_int4{pitch_x, pitch_y, 0x10000, 0x7FFFFFFF};
  return d;
}

struct InsideCase {
  int max_x, max_y, x, y;
  bool inside;
};

const InsideCase kInsideCases[] = {
    {4, 2, 0, 0, true},   {4, 2, 4, 2, true},        {4, 2, 2, 1, true},   {4, 2, 5, 0, false},
    {4, 2, -1, 0, false}, {4, 2, 0, 3, false},       {4, 2, 0, -1, false}, {4, 2, 0, 2, true},
    {-1, 2, 0, 0, false},                                    // width 0: nothing is inside
    {-1, 2, -1, 0, false},                                   // not even x = maxCoord.x
    {4, 2, INT_MIN, 0, false}, {4, 2, 0, INT_MAX, false}, {4, 2, INT_MAX, INT_MAX, false},
    {INT_MAX, INT_MAX, INT_MAX, INT_MAX, true},              // inclusive bound at the top of the range
};

template <int N>
void check_inside_cases() {
  using I = typename Group<N>::I;
  for (const InsideCase& c : kInsideCases) {
    ImageDescriptor d = image(c.max_x, c.max_y, 4, 64);
    // The case sits in every lane in turn, lanes around it in bounds.
    for (int lane = 0; lane < N; ++lane) {
      Lanes<N> x{}, y{};
      x[lane] = c.x;
      y[lane] = c.y;
      for (auto f : Entries<N>().inside) {
        Lanes<N> got = to_lanes<Lanes<N>>(f(&d, to_vec<I>(x), to_vec<I>(y)));
        for (int i = 0; i < N; ++i) {
          int32_t want = i == lane ? (c.inside ? -1 : 0) : (c.max_x >= 0 && c.max_y >= 0 ? -1 : 0);
          ASSERT_EQ(got[i], want) << "N=" << N << " case (" << c.x << "," << c.y << ") lane " << i;
        }
      }
    }
  }
}

TEST(SoaInsideBounds, EdgeCasesInEveryLane) {
  check_inside_cases<4>();
  check_inside_cases<8>();
  check_inside_cases<16>();
}

template <int N>
void check_random(std::mt19937& rng) {
  using I = typename Group<N>::I;
  for (int round = 0; round < 200; ++round) {
    int w = 1 + rng() % 9, h = 1 + rng() % 9;
    ImageDescriptor d = image(w - 1, h - 1, 1 + rng() % 16, int(rng() % 512) - 256);
    Lanes<N> x, y;
    for (int i = 0; i < N; ++i) {
      x[i] = int32_t(rng() % (w + 6)) - 3;
      y[i] = round % 4 == 0 ? int32_t(rng()) : int32_t(rng() % (h + 6)) - 3;
    }
    for (auto f : Entries<N>().inside) {
      Lanes<N> got = to_lanes<Lanes<N>>(f(&d, to_vec<I>(x), to_vec<I>(y)));
      for (int i = 0; i < N; ++i) ASSERT_EQ(got[i], ref_inside(d, x[i], y[i]) ? -1 : 0) << "N=" << N << " lane " << i;
    }
    // Addresses are computed for every lane, inside or not, with wrap-around;
    // a 64-bit caller's base has high bits set.
    uint64_t high = uint64_t(rng()) << 32;
    void* base = reinterpret_cast<void*>(uintptr_t(high | rng()));
    for (int variant = 0; variant < 2; ++variant) {
      AddressLanes<N> got = Entries<N>::addresses(variant, &d, to_vec<I>(x), to_vec<I>(y), base);
      for (int i = 0; i < N; ++i)
        ASSERT_EQ(got[i], ref_address(d, uintptr_t(base), x[i], y[i])) << "N=" << N << " lane " << i;
    }
  }
}

TEST(SoaInsideBounds, RandomGroupsAgreeWithPerLaneRule) {
  std::mt19937 rng(7);
  check_random<4>(rng);
  check_random<8>(rng);
  check_random<16>(rng);
}

// Near address 0, and (for a 64-bit caller) above 4 GB, where the address
// keeps its high bits and a negative offset counts below base in 64 bits.
TEST(SoaAddresses, NegativeCoordinateWrapsBelowBase) {
  ImageDescriptor d = image(7, 7, 4, 32);
  tk_int4 x = {-1, 0, INT_MIN, 1}, y = {0, -1, 0, 2};
  for (uint64_t high : {uint64_t(0), uint64_t(5) << 32}) {
    const uintptr_t at = uintptr_t(high | 16);
    AddressLanes<4> got = Entries<4>::addresses(0, &d, x, y, reinterpret_cast<void*>(at));
    EXPECT_EQ(got[0], at - 4);
    EXPECT_EQ(got[1], at - 32);  // below address 0 for a base of 16
    EXPECT_EQ(got[2], at);       // INT_MIN * 4 wraps to 0
    EXPECT_EQ(got[3], at + 4 + 64);
  }
}

}  // namespace
