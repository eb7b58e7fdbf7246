// A process that brings its own vector-math routines: the write entries use
// its definitions, not the platform layer's. The definitions here return
// marked values and record their calls and arguments.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/float_to_int.h"
#include "codecs/encode_reference.h"

namespace {

struct Calls {
  int count = 0;
  tk_float4 argument{};
};
Calls sat1, sat4, nosat1, nosat4, u32sat1;

}  // namespace

extern "C" {
int32_t __ocl_tavu_s9_cvtfptoi32rtesatf1(tk_float4 v) { sat1 = {sat1.count + 1, v}; return 0x1234; }
tk_int4 __ocl_tavu_s9_cvtfptoi32rtesatf4(tk_float4 v) { sat4 = {sat4.count + 1, v}; return tk_int4{-7, 0x2345, 3, 4}; }
int32_t __ocl_tavu_s9_cvtfptoi32rtenosatf1(tk_float4 v) { nosat1 = {nosat1.count + 1, v}; return 0x41; }
tk_int4 __ocl_tavu_s9_cvtfptoi32rtenosatf4(tk_float4 v) { nosat4 = {nosat4.count + 1, v}; return tk_int4{0x11, 0x22, 0x33, -0x44}; }
uint32_t __ocl_tavu_s9_cvtfptou32rtesatf1(tk_float4 v) { u32sat1 = {u32sat1.count + 1, v}; return 0x3456; }
}

namespace tktest {
namespace {

const tk_float4 kColour = {0.5f, -0.25f, 2.0f, 0.125f};

// Every test starts from zero counts, whatever ran before it (the counters
// are process-wide), and writes into 8 bytes of 0xEE: the bytes past the
// texel must keep them.
class Interposition : public ::testing::Test {
 protected:
  void SetUp() override {
    for (Calls* c : {&sat1, &sat4, &nosat1, &nosat4, &u32sat1}) *c = Calls{};
    std::memset(t, 0xEE, sizeof t);
  }
  std::string bytes() const { return hex_bytes(t, sizeof t); }
  uint8_t t[8];
};

TEST_F(Interposition, SnormInt8UsesTheProcessRoutines) {
  write_sample_RGBA_SNORM_INT8(kColour, t);
  EXPECT_EQ(nosat4.count, 1);
  EXPECT_EQ(bytes(), "11 22 33 bc ee ee ee ee ");
  // The argument is the scaled colour, clamped to [-128, 127].
  EXPECT_TRUE(same_bits(nosat4.argument, tk_float4{63.5f, -31.75f, 127.0f, 15.875f}));
  std::memset(t, 0xEE, sizeof t);
  write_sample_RG_SNORM_INT8(kColour, t);
  EXPECT_EQ(nosat4.count, 2);
  EXPECT_EQ(bytes(), "11 22 ee ee ee ee ee ee ");
  write_sample_R_SNORM_INT8(kColour, t);
  EXPECT_EQ(nosat1.count, 1);
  EXPECT_EQ(bytes(), "41 22 ee ee ee ee ee ee ");
  EXPECT_EQ(nosat1.argument[0], 63.5f);
}

TEST_F(Interposition, SnormInt16UsesTheProcessRoutines) {
  write_sample_RGBA_SNORM_INT16(kColour, t);
  EXPECT_EQ(sat4.count, 1);
  EXPECT_EQ(bytes(), "f9 ff 45 23 03 00 04 00 ");
  EXPECT_EQ(sat4.argument[2], 65534.0f);  // not clamped before the conversion
  std::memset(t, 0xEE, sizeof t);
  write_sample_RG_SNORM_INT16(kColour, t);
  EXPECT_EQ(sat4.count, 2);
  EXPECT_EQ(bytes(), "f9 ff 45 23 ee ee ee ee ");
  write_sample_R_SNORM_INT16(kColour, t);
  EXPECT_EQ(sat1.count, 1);
  EXPECT_EQ(bytes(), "34 12 45 23 ee ee ee ee ");
}

TEST_F(Interposition, DepthUsesTheProcessRoutine) {
  write_sample_DEPTH_UNORM_INT16(kColour, t);
  EXPECT_EQ(u32sat1.count, 1);
  EXPECT_EQ(u32sat1.argument[0], 32767.5f);
  EXPECT_EQ(bytes(), "56 34 ee ee ee ee ee ee ");
}

}  // namespace
}  // namespace tktest
