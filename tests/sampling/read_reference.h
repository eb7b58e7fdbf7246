// The linear-read entries of every float-class format, from the format
// registry, and a per-lane reference of what a read returns, which takes its
// corner colours from a Format's decoders (reference_decoders.h gives the
// reference decoders in their place).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/formats.h"
#include "support/test_image.h"

namespace tkref {

using Read = tktest::LinearRead;

struct Format {
  const char* name;
  int bytes;
  tk_float4 border;
  tk_float4 (*load_pixel)(const void*);
  float (*load_value)(const void*);  // null unless the format has one
  Read read[3][2];                   // [dim - 1][clamp]
  bool single_channel() const { return load_value != nullptr; }
  bool luminance() const { return std::strncmp(name, "LUMINANCE_", 10) == 0; }
};

inline Format linear_format(const tktest::Format& row) {
  Format f{row.name.c_str(), row.bytes, __builtin_bit_cast(tk_float4, row.border()), row.load_pixel_float,
           row.load_value, {}};
  std::memcpy(f.read, row.read, sizeof f.read);
  return f;
}

inline const std::vector<Format> formats = [] {
  std::vector<Format> v;
  for (const tktest::Format& row : tktest::linear_formats()) v.push_back(linear_format(row));
  return v;
}();

inline const Format& format_named(const std::string& name) {
  for (const Format& f : formats)
    if (name == f.name) return f;
  throw std::runtime_error("no linear format " + name);
}

inline bool same_colour(tk_float4 a, tk_float4 b) { return tktest::same_floats(a, b); }

// The corner with digits d (x in bit 0, y in bit 1, z in bit 2).
inline tk_int4 corner(int dim, int d, tk_int4 c0, tk_int4 c1) {
  if (d == 0) return c0;
  if (d == (1 << dim) - 1) return c1;
  return tk_int4{(d & 1 ? c1 : c0).x, (d & 2 ? c1 : c0).y, dim == 3 ? (d & 4 ? c1 : c0).z : 0, 0};
}

inline bool outside(tk_int4 c, const ImageDescriptor& image) {
  for (int i = 0; i < 4; ++i)
    if (((image.boundsMask >> (4 * i)) & 0xF) && (c[i] < 0 || c[i] >= image.size[i])) return true;
  return false;
}

// base plus the 32-bit wrap-around sum of the products, taken as a signed
// offset: the address wraps in a 32-bit address space and lies below base
// for a negative sum on x86-64.
inline const void* address(tk_int4 c, const ImageDescriptor& image, const void* base) {
  uint32_t offset = 0;
  for (int i = 0; i < 3; ++i) offset += uint32_t(c[i]) * uint32_t(image.pitch[i]);
  return reinterpret_cast<const void*>(uintptr_t(base) + uintptr_t(intptr_t(int32_t(offset))));
}

// Weight of the corner with digits d: x factor, times y factor, times z factor.
inline float corner_weight(int dim, int d, tk_float4 w) {
  float v = d & 1 ? w.x : 1.0f - w.x;
  if (dim >= 2) v *= d & 2 ? w.y : 1.0f - w.y;
  if (dim == 3) v *= d & 4 ? w.z : 1.0f - w.z;
  return v;
}

// Blend in the fixed order: first term rounded, then one fma per corner.
inline tk_float4 blend(int n, const tk_float4* colour, const float* weight) {
  tk_float4 r;
  for (int l = 0; l < 4; ++l) {
    float acc = weight[0] * colour[0][l];
    for (int k = 1; k < n; ++k) acc = std::fmaf(weight[k], colour[k][l], acc);
    r[l] = acc;
  }
  return r;
}

// Corner digits in accumulation order: x-only upper corner first, then 0, 2, 3, ...
inline int accumulation_digit(int k) { return k == 0 ? 1 : k == 1 ? 0 : k; }

// Single-channel blend of v = (T00, T10, T01, T11).
inline float single_channel(const float v[4], float a, float b) {
  const float wx[4] = {-a + 1.0f, a + 0.0f, -a + 1.0f, a + 0.0f};
  const float wy[4] = {-b + 1.0f, -b + 1.0f, b + 0.0f, b + 0.0f};
  float s = (wy[0] * wx[0]) * v[0];
  for (int k = 1; k < 4; ++k) s = s + (wy[k] * wx[k]) * v[k];
  return s;
}

inline tk_float4 read(const Format& f, int dim, bool clamp, tk_int4 c0, tk_int4 c1, tk_float4 w,
                      const ImageDescriptor& image, const void* base) {
  if (dim == 2 && !clamp && f.single_channel()) {
    float v[4];
    for (int d = 0; d < 4; ++d) v[d] = f.load_value(address(corner(2, d, c0, c1), image, base));
    float s = single_channel(v, w.x, w.y);
    return tk_float4{s, s, s, f.luminance() ? 1.0f : s};
  }
  int n = 1 << dim;
  tk_float4 colour[8];
  float weight[8];
  for (int k = 0; k < n; ++k) {
    int d = accumulation_digit(k);
    tk_int4 c = corner(dim, d, c0, c1);
    colour[k] = clamp && outside(c, image) ? f.border : f.load_pixel(address(c, image, base));
    weight[k] = corner_weight(dim, d, w);
  }
  tk_float4 r = blend(n, colour, weight);
  if (f.luminance()) r.w = 1.0f;
  return r;
}

}  // namespace tkref
