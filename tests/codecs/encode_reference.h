// A per-lane reference encoder written from the stored representations,
// independent of the library's vector code.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/formats.h"
#include "support/test_image.h"

namespace tktest {

inline int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return std::min(std::max(v, lo), hi); }

// UNORM: product, NaN to the scale, clamp to [0, scale], nearest even.
inline int64_t ref_unorm(float c, float scale) {
  float p = c * scale;
  if (std::isnan(p)) p = scale;
  return int64_t(std::nearbyint(std::min(std::max(double(p), 0.0), double(scale))));
}

// SNORM and DEPTH: product, NaN to 0, nearest even, clamp to [lo, hi].
inline int64_t ref_rounded(float product, double lo, double hi) {
  if (std::isnan(product)) return 0;
  return int64_t(std::min(std::max(std::nearbyint(double(product)), lo), hi));
}

// binary32 to binary16, nearest even; NaNs quieted, top payload bits kept.
inline uint16_t ref_half(uint32_t f) {
  uint16_t sign = uint16_t((f >> 16) & 0x8000);
  if ((f & 0x7F800000) == 0x7F800000)
    return uint16_t(sign | 0x7C00 | ((f & 0x7FFFFF) ? 0x200 | ((f & 0x7FFFFF) >> 13) : 0));
  double v = std::fabs(double(f32(f)));
  if (v < std::ldexp(1.0, -14)) return uint16_t(sign | uint16_t(std::nearbyint(std::ldexp(v, 24))));
  int e;
  std::frexp(v, &e);  // v = [0.5, 1) * 2^e
  int64_t n = int64_t(std::nearbyint(std::ldexp(v, 11 - e)));  // 11 significant bits, [1024, 2048]
  int64_t h = (int64_t(e - 1 + 15) << 10) + (n - 1024);
  return uint16_t(sign | std::min<int64_t>(h, 0x7C00));
}

// sRGB: the code whose table entry is nearest the clamped value; the
// decision points are the single-precision midpoints, a tie taking the even code.
inline int64_t ref_srgb(float c) {
  static const std::array<float, 255> mid = [] {
    std::array<float, 255> m;
    for (int k = 0; k < 255; ++k)
      m[k] = (read_imagef_sRGBA_UNORM_INT8_LUT[k] + read_imagef_sRGBA_UNORM_INT8_LUT[k + 1]) * 0.5f;
    return m;
  }();
  c = std::isnan(c) ? 0.0f : std::min(std::max(c, 0.0f), 1.0f);
  int64_t code = std::lower_bound(mid.begin(), mid.end(), c) - mid.begin();  // midpoints below c
  if (code < 255 && mid[code] == c && code % 2 == 1) ++code;
  return code;
}

// The stored value of one channel from its colour lane bits.
inline int64_t ref_channel(Order o, Type t, int memory_index, uint32_t lane) {
  float f = f32(lane);
  int32_t i = int32_t(lane);
  if (is_srgb(o)) return memory_index < 3 ? ref_srgb(f) : ref_unorm(f, 255.0f);
  switch (t) {
    case Type::UNSIGNED_INT8: return std::min<uint32_t>(lane, 255);
    case Type::UNSIGNED_INT16: return std::min<uint32_t>(lane, 65535);
    case Type::SIGNED_INT8: return clamp64(i, -128, 127);
    case Type::SIGNED_INT16: return clamp64(i, -32768, 32767);
    case Type::UNORM_INT8: return ref_unorm(f, 255.0f);
    case Type::UNORM_INT16:
      return o == Order::DEPTH ? ref_rounded(f * 65535.0f, 0, 65535) : ref_unorm(f, 65535.0f);
    case Type::SNORM_INT8: return ref_rounded(f * 127.0f, -128, 127);
    case Type::SNORM_INT16: return ref_rounded(f * 32767.0f, -32768, 32767);
    case Type::HALF_FLOAT: return ref_half(lane);
    default: return lane;  // 32-bit integers and FLOAT: bits unchanged
  }
}

// The bytes a write of `colour` must store.
inline std::vector<uint8_t> ref_encode(const Format& f, const uint32_t* colour) {
  std::vector<uint8_t> out;
  int width = f.width();
  std::vector<int> lanes = stored_lanes(f.order);
  for (size_t j = 0; j < lanes.size(); ++j) {
    uint64_t v = uint64_t(ref_channel(f.order, f.type, int(j), colour[lanes[j]]));
    for (int b = 0; b < width; ++b) out.push_back(uint8_t(v >> (8 * b)));
  }
  return out;
}

inline std::string hex_bytes(const uint8_t* p, size_t n) {
  std::string s;
  char buf[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02x ", p[i]);
    s += buf;
  }
  return s;
}

inline std::string format_param_name(const Format& f) { return f.name; }

}  // namespace tktest
