// The exported data objects hold exactly their documented bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "texelkit/texelkit.h"

namespace {

// Compares the raw memory of each listed object with 32-bit words written out here, so floats,
// integers and masks all take one path. A row holds a name for the failure message, the object's
// address and the expected words; the test copies as many bytes as those words cover and compares
// the two vectors. The scalar limits are compared by value after the loop.
struct Object {
  const char* name;
  const void* address;
  std::vector<uint32_t> words;  // little-endian 32-bit words of the object
};

// Four equal lanes, 16 bytes. A one-word object such as float_const_signMask needs a braced list
// instead, or the copy would read 12 bytes past it.
std::vector<uint32_t> all4(uint32_t v) { return {v, v, v, v}; }

TEST(Constants, ExactBytes) {
  // Floats are given as bit patterns because comparing values would accept -0.0f for 0.0f and
  // could never match a NaN such as 0x7FC00000.
  const Object objects[] = {
      {"BorderColorAlphaFloat", &BorderColorAlphaFloat, {0, 0, 0, 0x3F800000}},
      {"BorderColorAlphaInt", &BorderColorAlphaInt, {0, 0, 0, 1}},
      {"BorderColorAlphaUint", &BorderColorAlphaUint, {0, 0, 0, 1}},
      {"BorderColorNoAlphaFloat", &BorderColorNoAlphaFloat, all4(0)},
      {"BorderColorNoAlphaInt", &BorderColorNoAlphaInt, all4(0)},
      {"BorderColorNoAlphaUint", &BorderColorNoAlphaUint, all4(0)},
      {"BorderColorDepthFloat", &BorderColorDepthFloat, all4(0)},
      {"float4AllZeros", &float4AllZeros, all4(0)},
      {"f4half", &f4half, all4(0x3F000000)},
      {"halfhalfhalfzero", &halfhalfhalfzero, {0x3F000000, 0x3F000000, 0x3F000000, 0}},
      {"f4two", &f4two, all4(0x40000000)},
      {"f4Unorm8Dim", &f4Unorm8Dim, all4(0x3B808081)},
      {"f4Unorm16Dim", &f4Unorm16Dim, all4(0x37800080)},
      {"f4unorm8mul", &f4unorm8mul, all4(0x437F0000)},
      {"f4unorm16mul", &f4unorm16mul, all4(0x477FFF00)},
      {"f4unorm8lim", &f4unorm8lim, all4(0)},
      {"f4unorm16lim", &f4unorm16lim, all4(0)},
      {"f4minNorm", &f4minNorm, all4(0x00800000)},
      {"int4AllZeros", &int4AllZeros, all4(0)},
      {"int4MinusOnes", &int4MinusOnes, all4(0xFFFFFFFF)},
      {"oneOneOneZero", &oneOneOneZero, {1, 1, 1, 0}},
      {"i4int16Min", &i4int16Min, all4(0xFFFF8000)},
      {"i4int16Max", &i4int16Max, all4(32767)},
      {"i4uint16Max", &i4uint16Max, all4(65535)},
      {"f4SignMask", &f4SignMask, all4(0x80000000)},
      {"mth_signMask", &mth_signMask, all4(0x7FFFFFFF)},
      {"Fvec4Float32ExponentMask", &Fvec4Float32ExponentMask, all4(0x7F800000)},
      {"Fvec4Float32NanMask", &Fvec4Float32NanMask, all4(0x7FC00000)},
      {"Fvec8Float16ExponentMask", &Fvec8Float16ExponentMask, all4(0x7C007C00)},
      {"Fvec8Float16MantissaMask", &Fvec8Float16MantissaMask, all4(0x03FF03FF)},
      {"Fvec8Float16SignMask", &Fvec8Float16SignMask, all4(0x80008000)},
      {"Fvec4Float16NaNExpMask", &Fvec4Float16NaNExpMask, all4(0x7C00)},
      {"FVec4Float16Implicit1Mask", &FVec4Float16Implicit1Mask, all4(0x400)},
      {"Fvec4Float16ExpMin", &Fvec4Float16ExpMin, all4(0x400)},
      {"Fvec4Float16ExpBiasDifference", &Fvec4Float16ExpBiasDifference, all4(0x1C000)},
      {"Fvec4Float16BiasDiffDenorm", &Fvec4Float16BiasDiffDenorm, all4(0x33000000)},
      {"float_const_signMask", &float_const_signMask, {0x7FFFFFFF}},
      {"as_float_min_char", &as_float_min_char, {0xC3000000}},
      {"as_float_max_char", &as_float_max_char, {0x42FE0000}},
  };
  for (const Object& o : objects) {
    // The row's word count sets how much is read: four words copy 16 bytes, one word copies 4. A
    // row shorter than its object leaves the remaining bytes unchecked.
    std::vector<uint32_t> got(o.words.size());
    // memcpy reads the bytes whatever the object's declared type, which a cast to a uint32_t
    // pointer could not do without breaking the aliasing rules.
    std::memcpy(got.data(), o.address, got.size() * 4);
    EXPECT_EQ(got, o.words) << o.name;
  }
  EXPECT_EQ(generic_min_short, -32768);
  EXPECT_EQ(generic_max_short, 32767);
  EXPECT_EQ(generic_max_ushort, 65535);
  EXPECT_EQ(generic_max_uchar, 255);
}

}  // namespace
