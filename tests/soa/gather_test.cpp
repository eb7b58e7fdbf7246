// RGBA_UNSIGNED_INT8 gather and transpose, plain and masked.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "soa/soa_test.h"
#include "support/child_process.h"

namespace {

using namespace soatest;
using tktest::GuardedBuffer;

template <int N>
struct Gather {
  using I = typename Group<N>::I;
  using U = typename Group<N>::U;
  static U* out(Out<N>& o, int k) { return reinterpret_cast<U*>(&o.c[k]); }
  static void plain(void* const* p, Out<N>& o) {
    spread_lanes<N>([&](auto... i) {
      TK_SOA_ENTRY(load_pixel_RGBA_UNSIGNED_INT8)(p[i]..., out(o, 0), out(o, 1), out(o, 2), out(o, 3));
    });
  }
  static void masked(const Lanes<N>& m, void* const* p, Out<N>& o) {
    spread_lanes<N>([&](auto... i) {
      TK_SOA_ENTRY(load_pixel_RGBA_UNSIGNED_INT8_oob)(to_vec<I>(m), p[i]..., out(o, 0), out(o, 1), out(o, 2),
                                                      out(o, 3));
    });
  }
};

// Lane i of channel k must be byte k of texel i, or 0 for an inactive lane;
// the active lanes also agree with the scalar decoder.
template <int N>
void expect_channels(const Out<N>& o, void* const* p, const std::vector<bool>& active) {
  for (int i = 0; i < N; ++i) {
    tk_uint4 scalar = active[i] ? load_pixel_RGBA_UNSIGNED_INT8(p[i]) : tk_uint4{0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      uint32_t want = active[i] ? static_cast<const unsigned char*>(p[i])[k] : 0;
      ASSERT_EQ(o.c[k][i], want) << "N=" << N << " lane " << i << " channel " << k;
      ASSERT_EQ(o.c[k][i], scalar[k]);
    }
  }
}

template <int N>
void check_random(std::mt19937& rng) {
  GuardedBuffer texels(4 * 64 + 3);  // unaligned texels up to the guard page
  for (size_t b = 0; b < texels.size(); ++b) texels.data()[b] = uint8_t(rng());
  for (int round = 0; round < 300; ++round) {
    void* p[N];
    Lanes<N> mask;
    std::vector<bool> active(N), all(N, true);
    int kind = round % 4;  // 0: all active, 1: none, 2/3: mixed
    for (int i = 0; i < N; ++i) {
      p[i] = texels.data() + rng() % (texels.size() - 3);  // repeats allowed
      int32_t m = kind == 0 ? -1 : kind == 1 ? 0 : int32_t(rng() % 3 == 0 ? 0 : rng() | (rng() % 2 ? 0x80000000u : 0));
      mask[i] = m;
      active[i] = m < 0;
    }
    Out<N> plain;
    Gather<N>::plain(p, plain);
    expect_channels<N>(plain, p, all);
    // Lanes with a zero mask get pointers that fault or are null.
    for (int i = 0; i < N; ++i)
      if (mask[i] == 0) p[i] = rng() % 2 ? nullptr : const_cast<void*>(texels.invalid());
    Out<N> masked;
    Gather<N>::masked(mask, p, masked);
    expect_channels<N>(masked, p, active);
  }
}

// Masks of any value are valid calls: the checked library lets them through
// without a word.
TEST(SoaGather, RandomGroupsAgreeWithPerLaneBytes) {
  EXPECT_EQ(tktest::stderr_of([] {
              std::mt19937 rng(11);
              check_random<4>(rng);
              check_random<8>(rng);
              check_random<16>(rng);
            }),
            "");
}

// Groups of consecutive texels, work-item i's at 4i bytes from work-item 0
// (one run in memory, as a group on one image row), with lanes masked off.
// The run ends flush against a guard page and starts `past` texels later in
// each round, so that its last `past` lanes lie on the guard page, masked
// with 0: a load of the whole run faults there, and a masked lane that is
// loaded shows its bytes.
template <int N>
void check_runs(std::mt19937& rng) {
  GuardedBuffer texels(4 * N);
  for (size_t b = 0; b < texels.size(); ++b) texels.data()[b] = uint8_t(rng() | 1);
  for (int round = 0; round < 8 * N; ++round) {
    int past = round % N;
    bool all_active = round < N && past == 0;
    void* p[N];
    Lanes<N> mask;
    std::vector<bool> active(N);
    for (int i = 0; i < N; ++i) {
      p[i] = texels.data() + 4 * (past + i);
      int32_t kinds[4] = {-1, int32_t(rng() | 0x80000000u), 0, int32_t(rng() >> 1 | 1)};  // active x2, inactive x2
      mask[i] = all_active ? -1 : i >= N - past ? 0 : kinds[rng() % 4];
    }
    if (!all_active && past == 0) mask[rng() % N] = 0;  // at least one lane off
    for (int i = 0; i < N; ++i) active[i] = mask[i] < 0;
    Out<N> o;
    Gather<N>::masked(mask, p, o);
    expect_channels<N>(o, p, active);
  }
}

TEST(SoaGather, ConsecutiveTexelsWithMaskedLanes) {
  std::mt19937 rng(12);
  check_runs<4>(rng);
  check_runs<8>(rng);
  check_runs<16>(rng);
}

template <int N>
void check_no_lane_active() {
  void* p[N] = {};
  for (int i = 0; i < N; i += 2) p[i] = reinterpret_cast<void*>(uintptr_t(4096 * 3));  // unmapped
  Out<N> o;
  Gather<N>::masked(Lanes<N>{}, p, o);
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < N; ++i) ASSERT_EQ(o.c[k][i], 0u) << "N=" << N;
}

TEST(SoaGather, AllZeroMaskReadsNothingAndWritesZeros) {
  check_no_lane_active<4>();
  check_no_lane_active<8>();
  check_no_lane_active<16>();
}

TEST(SoaGather, KnownTexelLandsInItsLane) {
  alignas(4) unsigned char t[16][4] = {};
  t[2][0] = 0x11, t[2][1] = 0x22, t[2][2] = 0x33, t[2][3] = 0x44;
  t[15][0] = 0xFF, t[15][3] = 0x80;
  void* p[16];
  for (int i = 0; i < 16; ++i) p[i] = t[i];
  Out<16> o;
  Gather<16>::plain(p, o);
  EXPECT_EQ(o.c[0][2], 0x11u);
  EXPECT_EQ(o.c[1][2], 0x22u);
  EXPECT_EQ(o.c[2][2], 0x33u);
  EXPECT_EQ(o.c[3][2], 0x44u);
  // Lane 15 is at byte offset 60, in the second 32-byte half.
  uint32_t red15, alpha15;
  std::memcpy(&red15, reinterpret_cast<const unsigned char*>(&o.c[0]) + 60, 4);
  std::memcpy(&alpha15, reinterpret_cast<const unsigned char*>(&o.c[3]) + 60, 4);
  EXPECT_EQ(red15, 0xFFu);
  EXPECT_EQ(alpha15, 0x80u);
}

}  // namespace
