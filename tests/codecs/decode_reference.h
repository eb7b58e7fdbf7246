// Per-lane reference of every decoder, written from the stored
// representations: channel widths, conversions by data type, lane sources by
// channel order. Shared by the decoder tests and the read fuzz targets.
#pragma once

#include <cmath>
#include <cstring>

#include "support/formats.h"
#include "support/test_image.h"

namespace tkdecode {

using namespace tktest;

// binary16 -> binary32 by hand: sign, exponent and mantissa fields. A NaN
// keeps its payload and comes out quiet, as the IEEE conversion makes it.
inline uint32_t half_to_float_bits(uint32_t h) {
  uint32_t sign = (h & 0x8000u) << 16, exp = (h >> 10) & 0x1F, man = h & 0x3FF;
  if (exp == 0x1F) return sign | 0x7F800000u | (man << 13) | (man ? 0x00400000u : 0);
  if (exp != 0) return sign | ((exp + 112) << 23) | (man << 13);
  if (man == 0) return sign;
  float f = std::ldexp(float(man), -24);  // subnormal half: exact in single precision
  return sign | u32(f);
}

// The sRGB curve in single precision, every step rounded, the power in long double.
inline uint32_t srgb_entry(uint32_t i) {
  float c = float(i) * f32(0x3B808081u);
  if (c <= 0.04045f) return u32(c / 12.92f);
  float t = c + 0.055f;
  t = t / 1.055f;
  return u32(float(std::pow((long double)t, (long double)2.4f)));
}

// One stored channel converted by its data type (the format's order decides
// between the two UNORM_INT16 rules and the sRGB rules).
inline uint32_t convert(const Format& f, uint32_t raw, bool srgb_alpha) {
  const float k8 = f32(0x3B808081u), k16 = f32(0x37800080u);
  switch (f.type) {
    case Type::UNSIGNED_INT8: case Type::UNSIGNED_INT16: case Type::UNSIGNED_INT32:
    case Type::SIGNED_INT32: case Type::FLOAT: return raw;
    case Type::SIGNED_INT8: return uint32_t(int32_t(int8_t(raw)));
    case Type::SIGNED_INT16: return uint32_t(int32_t(int16_t(raw)));
    case Type::UNORM_INT8:
      if (f.order == Order::sRGBA || f.order == Order::sBGRA)
        return srgb_alpha ? u32(float(raw) / 255.0f) : srgb_entry(raw);
      return u32(float(raw) * k8);
    case Type::UNORM_INT16:
      return (f.order == Order::R || f.order == Order::DEPTH) ? u32(float(raw) / 65535.0f) : u32(float(raw) * k16);
    case Type::SNORM_INT8: return u32(std::fmax(-1.0f, float(int8_t(raw)) / 127.0f));
    case Type::SNORM_INT16: return u32(std::fmax(-1.0f, float(int16_t(raw)) / 32767.0f));
    case Type::HALF_FLOAT: return half_to_float_bits(raw);
  }
  return 0;
}

// A float result travels through the x87 stack on i386, which quiets a
// signaling NaN (payload kept); every other value arrives bit for bit. On
// x86-64 it comes back in xmm0, every value bit for bit.
inline uint32_t returned_as_float(uint32_t bits) {
  bool nan = (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu);
  return nan && sizeof(void*) == 4 ? bits | 0x00400000u : bits;
}

inline tk_uint4 reference(const Format& f, const unsigned char* texel) {
  uint32_t c[4] = {};
  for (int k = 0; k < f.channels(); ++k) std::memcpy(&c[k], texel + k * f.width(), size_t(f.width()));
  const LaneSources sources = lane_sources(f.order);
  const int* src = sources.lane;
  uint32_t one = f.float_class() ? 0x3F800000u : 1u;
  tk_uint4 r;
  for (int lane = 0; lane < 4; ++lane)
    r[lane] = src[lane] == kLaneZero ? 0u : src[lane] == kLaneOne ? one : convert(f, c[src[lane]], lane == 3);
  return r;
}

}  // namespace tkdecode
