// Bit counts, mask expansion and selects against per-lane references.
#include <gtest/gtest.h>

#include "routines.h"

namespace vstest {
namespace {

// A zero value runs the loop to its end and gives w; 0x10 in 8 bits gives 3 here and 4 from
// trailing_zeros.
int leading_zeros(uint64_t v, int w) {
  int n = 0;
  for (int bit = w - 1; bit >= 0 && !(v >> bit & 1); --bit) ++n;
  return n;
}

int trailing_zeros(uint64_t v, int w) {
  int n = 0;
  for (int bit = 0; bit < w && !(v >> bit & 1); ++bit) ++n;
  return n;
}

// A w-bit value with a random number of leading and trailing zeros.
uint64_t shaped(std::mt19937_64& rng, int w) {
  // The last shift, taken about one time in three, can push bits past w; the test masks the lane
  // again before counting.
  uint64_t v = rng() | 1;
  v <<= rng() % w;
  return low(v, w) >> (rng() % w) << (rng() % 3 == 0 ? rng() % w : 0);
}

TEST(BitCounts, EveryRoutineEveryLaneAgainstReference) {
  std::mt19937_64 rng(71);
  int tested = 0;
  for (const Routine& r : routines({"clz", "ctz"})) {
    bool leading = r.operation == "clz";
    int n = r.source.count, w = r.source.bits;
    // Lanes of up to 16 bits go through every value: sixteen 8-bit lanes take 256 / 16 = 16 calls,
    // and call 1 starts at value 16.
    int values = w <= 16 ? 1 << w : 0;
    int calls = values ? (values + n - 1) / n : 20000;
    int failures = 0;
    for (int c = 0; c < calls && failures < 5; ++c) {
      Call call(rng);
      for (int i = 0; i < n; ++i) {
        // One call in 97 fills the wide lanes with zero, the case where the count must equal w.
        uint64_t v = values ? uint64_t((c * n + i) % values) : c % 97 == 0 ? 0 : shaped(rng, w);
        // Random bits above the lane must not change the count; the w < 64 test avoids an
        // undefined shift by the full width.
        call.set_arg(r, 0, i, (w < 64 ? rng() << w : 0) | v);
      }
      call.run(r);
      for (int i = 0; i < n; ++i) {
        uint64_t x = low(call.arg(r, 0, i), w);
        uint64_t expected = leading ? leading_zeros(x, w) : trailing_zeros(x, w);
        if (call.result(r, i) != expected && ++failures <= 5)
          ADD_FAILURE() << r.name << " lane " << i << " of 0x" << std::hex << call.arg(r, 0, i) << ": 0x"
                        << call.result(r, i) << ", expected 0x" << expected;
      }
    }
    ++tested;
  }
  EXPECT_EQ(tested, 40);
}

TEST(Selects, TopBitOfEachControlLanePicksTheSecondOperand) {
  std::mt19937_64 rng(72);
  int tested = 0;
  for (const Routine& r : routines({"select"})) {
    for (int c = 0; c < 2000; ++c) {
      Call call(rng);
      call.run(r);
      for (int i = 0; i < r.checked; ++i) {
        bool top = call.arg(r, 2, i) >> (r.result.bits - 1) & 1;
        ASSERT_EQ(call.result(r, i), call.arg(r, top ? 1 : 0, i)) << r.name << " lane " << i;
      }
    }
    ++tested;
  }
  EXPECT_EQ(tested, 2);
}

// The expansion writes through four pointers; slots around each output hold
// a canary that must survive.
struct Expansion {
  uint16_t slots[12];
  static constexpr uint16_t kCanary = 0xC3A5;
  static constexpr int kAt[4] = {1, 4, 7, 10};

  void run(uint32_t mask, uint16_t* d0, uint16_t* d1, uint16_t* d2, uint16_t* d3) {
    uint8_t in[4 + 4 * sizeof(void*)];
    uint16_t* dst[4] = {d0, d1, d2, d3};
    std::memcpy(in, &mask, 4);
    std::memcpy(in + 4, dst, sizeof dst);
    describe("__ocl_expand_mask_4x16").shim(in, nullptr);
  }
  void run(uint32_t mask) {
    // Output slots get the canary too: none of its hex digits is 0 or F, so an unwritten output
    // cannot match an expected mask.
    for (auto& s : slots) s = kCanary;
    run(mask, &slots[kAt[0]], &slots[kAt[1]], &slots[kAt[2]], &slots[kAt[3]]);
  }
};

TEST(MaskExpansion, EveryMaskRepeatsEachBitFourTimes) {
  std::mt19937_64 rng(73);
  Expansion e;
  for (uint32_t mask = 0; mask < 0x10000; ++mask) {
    e.run(uint32_t(rng()) << 16 | mask);
    for (int j = 0; j < 4; ++j) {
      uint16_t expected = 0;
      // Bit k of output j comes from mask bit 4 * j + k / 4: mask 0x12 gives 0x00F0 for output 0
      // and 0x000F for output 1.
      for (int k = 0; k < 16; ++k) expected |= uint16_t((mask >> (4 * j + k / 4) & 1) << k);
      ASSERT_EQ(e.slots[Expansion::kAt[j]], expected) << "mask 0x" << std::hex << mask << " output " << j;
    }
    for (int s = 0; s < 12; ++s)
      if (s % 3 != 1) ASSERT_EQ(e.slots[s], Expansion::kCanary) << "slot " << s << " overwritten";
  }
}

TEST(MaskExpansion, WritesTheOutputsInOrder) {
  // All four pointers at one slot: the last write, output 3, remains.
  uint16_t slot = 0;
  // Output 3 expands the top digit A, binary 1010, to 0xF0F0; the other three outputs are 0, so
  // any of them written last would show.
  Expansion().run(0xA000, &slot, &slot, &slot, &slot);
  EXPECT_EQ(slot, 0xF0F0);
}

}  // namespace
}  // namespace vstest
