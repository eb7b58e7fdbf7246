// Width conversions and double narrowing, every routine, against per-lane
// references: every lane value for 8- and 16-bit arguments, random values
// otherwise; garbage in every container bit above the lane and in unused lanes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "routines.h"

namespace vstest {
namespace {

TEST(Conversions, EveryRoutineEveryLaneAgainstReference) {
  std::mt19937_64 rng(61);
  int tested = 0;
  for (const Routine& r : routines({"zext", "sext", "trunc"})) {
    const std::string& op = r.operation;
    int n = r.source.count, a = r.source.bits;
    // Narrow arguments: every lane value, spread over the lanes; wide ones: random.
    int values = a <= 16 ? 1 << a : 0;
    int calls = values ? (values + n - 1) / n : 4000;
    int failures = 0;
    for (int c = 0; c < calls && failures < 5; ++c) {
      Call call(rng);
      if (values)
        for (int i = 0; i < n; ++i) call.set_arg(r, 0, i, rng() << a | uint64_t((c * n + i) % values));
      call.run(r);
      for (int i = 0; i < n; ++i) {
        uint64_t x = call.arg(r, 0, i);
        uint64_t expected = op == "zext" ? low(x, a) : op == "sext" ? sign_extend(x, a) : x;
        expected = low(expected, r.checked_bits);
        if (call.result(r, i) != expected && ++failures <= 5)
          ADD_FAILURE() << r.name << " lane " << i << " of 0x" << std::hex << x << ": 0x" << call.result(r, i)
                        << ", expected 0x" << expected;
      }
    }
    ++tested;
  }
  EXPECT_EQ(tested, 92);
}

uint64_t double_bits(double d) { uint64_t u; std::memcpy(&u, &d, 8); return u; }
uint32_t float_bits(float f) { uint32_t u; std::memcpy(&u, &f, 4); return u; }

// Random bit patterns (NaNs, infinities, denormals included) and values
// around the float range and precision.
double random_double(std::mt19937_64& rng) {
  uint64_t u = rng();
  if (u & 1) {
    double d;
    u = rng();
    std::memcpy(&d, &u, 8);
    return d;
  }
  return std::ldexp(double(int64_t(rng())) / 9.3e18, int(rng() % 300) - 160);
}

TEST(Conversions, DoubleToFloatRoundsEachLaneToNearest) {
  std::mt19937_64 rng(62);
  int tested = 0;
  for (const Routine& r : routines({"narrow"})) {
    int lanes = r.lanes.count;  // the result containers after them hold zeros
    for (int c = 0; c < 4000; ++c) {
      Call call(rng);
      for (int i = 0; i < r.args[0].count; ++i) call.set_arg(r, 0, i, double_bits(random_double(rng)));
      call.run(r);
      for (int i = 0; i < r.checked; ++i) {
        double d;
        uint64_t x = call.arg(r, 0, i);
        std::memcpy(&d, &x, 8);
        uint32_t expected = i < lanes ? float_bits(float(d)) : 0;
        ASSERT_EQ(call.result(r, i), expected) << r.name << " lane " << i << " of " << d;
      }
    }
    ++tested;
  }
  EXPECT_EQ(tested, 6);
}

}  // namespace
}  // namespace vstest
