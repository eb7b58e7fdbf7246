// Group writes of the nine unsigned-integer formats: clamps, exact bytes,
// work-item order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "soa/soa_entries.h"

namespace {

using namespace soatest;
using tktest::GuardedBuffer;

constexpr unsigned char kCanary = 0x5A;

// N texels scattered over a canary-filled buffer with gaps between them, or
// one row of them in work-item order (16-byte aligned for the 16-byte
// texels, unaligned otherwise); every byte must end as the reference
// encoding of its work-item or stay canary.
template <int N>
void check_random(std::mt19937& rng) {
  for (const GroupWrite<N>& e : kGroupWrites<N>) {
    for (bool row : {false, true}) {
      int stride = e.format.bytes() + (row ? 0 : 16);
      for (int round = 0; round < 100; ++round) {
        std::vector<unsigned char> got(size_t(stride * N + 32), kCanary), want = got;
        unsigned char* origin = got.data() + (16 - uintptr_t(got.data()) % 16) % 16;
        int shift = e.format.bytes() == 16 ? 0 : int(rng() % 16);
        void* t[N];
        ULanes<N> c[4];
        for (int i = 0; i < N; ++i) {
          t[i] = origin + (row ? i : (i * 7) % N) * stride + shift;  // scattered: not in lane order
          for (auto& ch : c) ch[i] = interesting_value(rng);
        }
        e.write(t, c);
        for (int i = 0; i < N; ++i)
          ref_encode({c[0][i], c[1][i], c[2][i], c[3][i]}, e.format,
                     want.data() + (static_cast<unsigned char*>(t[i]) - got.data()));
        ASSERT_EQ(got, want) << e.name << " N=" << N << (row ? " in a row" : " scattered");
      }
    }
  }
}

TEST(SoaWrite, RandomGroupsWriteExactlyTheirTexels) {
  std::mt19937 rng(3);
  check_random<4>(rng);
  check_random<8>(rng);
  check_random<16>(rng);
}

// Red values at the clamp limits and what each channel type stores.
struct ClampCase {
  uint32_t red, stored8, stored16, stored32;
};
const ClampCase kClamp[] = {
    {300, 255, 300, 300},
    {0x80000005u, 255, 65535, 0x80000005u},
    {65534, 255, 65534, 65534},
    {65535, 255, 65535, 65535},
    {65536, 255, 65535, 65536},
    {0xFFFFFFFFu, 255, 65535, 0xFFFFFFFFu},
    {255, 255, 255, 255},
    {7, 7, 7, 7},
};

template <int N>
void check_clamps() {
  for (const GroupWrite<N>& e : kGroupWrites<N>) {
    for (const ClampCase& k : kClamp) {
      alignas(16) unsigned char texel[N][16];
      void* t[N];
      ULanes<N> c[4];
      for (int i = 0; i < N; ++i) {
        t[i] = texel[i];
        c[0][i] = k.red;
        c[1][i] = c[2][i] = c[3][i] = 0xFFFFFFFFu;
      }
      e.write(t, c);
      uint32_t want = e.format.width == 1 ? k.stored8 : e.format.width == 2 ? k.stored16 : k.stored32;
      for (int i = 0; i < N; ++i) {
        uint32_t red = 0;
        std::memcpy(&red, texel[i], size_t(e.format.width));
        ASSERT_EQ(red, want) << e.name << " N=" << N << " red " << k.red << " lane " << i;
      }
    }
  }
}

TEST(SoaWrite, UnsignedClampsPerChannelType) {
  check_clamps<4>();
  check_clamps<8>();
  check_clamps<16>();
}

// Every work-item writes the one texel that ends the buffer at a guard page,
// then the one that begins the buffer after a guard page: nothing beyond it
// is touched (the canaries before or after it stay), and the last
// work-item's colour stays.
template <int N>
void check_shared_last_texel() {
  for (const GroupWrite<N>& e : kGroupWrites<N>)
    for (bool at_end : {true, false}) {
      GuardedBuffer buffer(size_t(e.format.bytes()), at_end);
      void* t[N];
      ULanes<N> c[4];
      for (int i = 0; i < N; ++i) {
        t[i] = buffer.data();
        for (int k = 0; k < 4; ++k) c[k][i] = uint32_t(i * 16 + k + 1);
      }
      e.write(t, c);
      unsigned char want[16];
      ref_encode({c[0][N - 1], c[1][N - 1], c[2][N - 1], c[3][N - 1]}, e.format, want);
      ASSERT_EQ(std::memcmp(buffer.data(), want, size_t(e.format.bytes())), 0) << e.name << " N=" << N;
      ASSERT_TRUE(buffer.slack_intact()) << e.name << " N=" << N;
    }
}

TEST(SoaWrite, SharedTexelHoldsHighestWorkItemAndGuardPageIsUntouched) {
  check_shared_last_texel<4>();
  check_shared_last_texel<8>();
  check_shared_last_texel<16>();
}

TEST(SoaWrite, WorkItemsThreeAndNineShareATexel) {
  alignas(16) unsigned char texel[16][4] = {};
  void* t[16];
  for (int i = 0; i < 16; ++i) t[i] = texel[i];
  t[9] = texel[3];
  tk_uint16 red, other = {};
  for (int i = 0; i < 16; ++i) red[i] = uint32_t(10 + i);
  soa16_write_sample_RGBA_UNSIGNED_INT8(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11],
                                        t[12], t[13], t[14], t[15], red, other, other, red);
  EXPECT_EQ(texel[3][0], 19);
  EXPECT_EQ(texel[3][3], 19);
  EXPECT_EQ(texel[15][0], 25);  // lane 7 of the upper halves
}

}  // namespace
