// The exported read-only data objects: border colours, conversion constants
// and bit masks. Values are written as bit patterns so the bytes are exact;
// every object is constant-initialized and lands in .rodata. The entries
// build their constants in registers rather than loading these; they exist
// for code outside the library.
#include "frame/export.h"
#include "frame/vectors.h"
#include "texelkit/texelkit.h"

namespace {
constexpr float4 F(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return __builtin_bit_cast(float4, uint4{a, b, c, d}); }
constexpr float4 F(uint32_t v) { return F(v, v, v, v); }
constexpr uint32_t kOne = 0x3F800000u;   // 1.0f
constexpr uint32_t kHalf = 0x3F000000u;  // 0.5f
}  // namespace

#define TK_DEFINE(type, name, ...) TK_API const type name __attribute__((aligned(16))) = __VA_ARGS__;

// Border colours.
TK_DEFINE(float4, BorderColorAlphaFloat, F(0, 0, 0, kOne))
TK_DEFINE(int4, BorderColorAlphaInt, {0, 0, 0, 1})
TK_DEFINE(uint4, BorderColorAlphaUint, {0, 0, 0, 1})
TK_DEFINE(float4, BorderColorNoAlphaFloat, F(0))
TK_DEFINE(int4, BorderColorNoAlphaInt, {0, 0, 0, 0})
TK_DEFINE(uint4, BorderColorNoAlphaUint, {0, 0, 0, 0})
TK_DEFINE(float4, BorderColorDepthFloat, F(0))

// Four-lane float constants.
TK_DEFINE(float4, float4AllZeros, F(0))
TK_DEFINE(float4, f4half, F(kHalf))
TK_DEFINE(float4, halfhalfhalfzero, F(kHalf, kHalf, kHalf, 0))
TK_DEFINE(float4, f4two, F(0x40000000u))
TK_DEFINE(float4, f4Unorm8Dim, F(0x3B808081u))   // nearest float to 1/255
TK_DEFINE(float4, f4Unorm16Dim, F(0x37800080u))  // nearest float to 1/65535
TK_DEFINE(float4, f4unorm8mul, F(0x437F0000u))   // 255.0
TK_DEFINE(float4, f4unorm16mul, F(0x477FFF00u))  // 65535.0
TK_DEFINE(float4, f4unorm8lim, F(0))
TK_DEFINE(float4, f4unorm16lim, F(0))
TK_DEFINE(float4, f4minNorm, F(0x00800000u))     // 2^-126

// Four-lane integer constants.
TK_DEFINE(int4, int4AllZeros, {0, 0, 0, 0})
TK_DEFINE(int4, int4MinusOnes, {-1, -1, -1, -1})
TK_DEFINE(int4, oneOneOneZero, {1, 1, 1, 0})
TK_DEFINE(int4, i4int16Min, {-32768, -32768, -32768, -32768})
TK_DEFINE(int4, i4int16Max, {32767, 32767, 32767, 32767})
TK_DEFINE(int4, i4uint16Max, {65535, 65535, 65535, 65535})

// Bit masks of single and half precision fields.
TK_DEFINE(uint4, f4SignMask, {0x80000000u, 0x80000000u, 0x80000000u, 0x80000000u})
TK_DEFINE(uint4, mth_signMask, {0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu})
TK_DEFINE(uint4, Fvec4Float32ExponentMask, {0x7F800000u, 0x7F800000u, 0x7F800000u, 0x7F800000u})
TK_DEFINE(uint4, Fvec4Float32NanMask, {0x7FC00000u, 0x7FC00000u, 0x7FC00000u, 0x7FC00000u})
TK_DEFINE(uint16_t, Fvec8Float16ExponentMask[8], {0x7C00, 0x7C00, 0x7C00, 0x7C00, 0x7C00, 0x7C00, 0x7C00, 0x7C00})
TK_DEFINE(uint16_t, Fvec8Float16MantissaMask[8], {0x03FF, 0x03FF, 0x03FF, 0x03FF, 0x03FF, 0x03FF, 0x03FF, 0x03FF})
TK_DEFINE(uint16_t, Fvec8Float16SignMask[8], {0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000})
TK_DEFINE(uint4, Fvec4Float16NaNExpMask, {0x7C00u, 0x7C00u, 0x7C00u, 0x7C00u})
TK_DEFINE(uint4, FVec4Float16Implicit1Mask, {0x400u, 0x400u, 0x400u, 0x400u})
TK_DEFINE(uint4, Fvec4Float16ExpMin, {0x400u, 0x400u, 0x400u, 0x400u})
TK_DEFINE(uint4, Fvec4Float16ExpBiasDifference, {0x1C000u, 0x1C000u, 0x1C000u, 0x1C000u})  // (127 - 15) << 10
TK_DEFINE(float4, Fvec4Float16BiasDiffDenorm, F(0x33000000u))                           // 2^-25

// Scalars, each aligned to its own size.
TK_API const uint32_t float_const_signMask = 0x7FFFFFFFu;
TK_API const float as_float_min_char = -128.0f;
TK_API const float as_float_max_char = 127.0f;
TK_API const int16_t generic_min_short = -32768;
TK_API const int16_t generic_max_short = 32767;
TK_API const uint16_t generic_max_ushort = 65535;
TK_API const uint8_t generic_max_uchar = 255;
