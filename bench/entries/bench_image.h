// The image both benchmark programs read and write: one 32x32x8 texel store
// (16-bit words in [0x3400, 0x4000), so every float and half texel is a
// normal number near 0..2 and no denormal slows a blend), seen through one
// descriptor per texel size, and the formats the default run covers.
#ifndef TEXELKIT_BENCH_IMAGE_H
#define TEXELKIT_BENCH_IMAGE_H

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "texelkit/texelkit.h"

namespace bench {

constexpr int kW = 32, kH = 32, kD = 8;
constexpr int kTexels = kW * kH * kD;

struct Store {
  alignas(64) unsigned char bytes[kTexels * 16];
};

inline Store& pixels() {
  static Store* s = [] {
    static Store store;
    std::mt19937 rng(7);
    for (int i = 0; i < kTexels * 8; ++i) {
      uint16_t w = uint16_t(0x3400 + rng() % 0x0C00);
      std::memcpy(store.bytes + 2 * i, &w, 2);
    }
    return &store;
  }();
  return *s;
}

// A 3D descriptor over the store for texels of Bytes bytes; boundsMask
// tests x, y and z.
template <int Bytes>
const ImageDescriptor* image() {
  static const ImageDescriptor* d = [] {
    static ImageDescriptor desc;
    std::memset(&desc, 0, sizeof desc);
    desc.pixels = pixels().bytes;
    desc.size = tk_int4{kW, kH, kD, 1};
    desc.maxCoord = tk_int4{kW - 1, kH - 1, kD - 1, 0};
    desc.pitch = tk_int4{Bytes, kW * Bytes, kW * kH * Bytes, 0};
    desc.sizeF = tk_float4{float(kW), float(kH), float(kD), 1.0f};
    desc.boundsMask = 0x0FFF;
    return &desc;
  }();
  return d;
}

// Formats whose nearest, linear, write and SoA entries the default run
// measures (decoders are always measured for every format).
inline bool core_format(const std::string& format) {
  static const char* const kCore[] = {"R_UNORM_INT8",     "R_FLOAT",         "RGBA_UNORM_INT8",
                                      "RGBA_UNSIGNED_INT8", "RGBA_UNSIGNED_INT32", "RGBA_HALF_FLOAT",
                                      "RGBA_FLOAT",       "sRGBA_UNORM_INT8", "LUMINANCE_FLOAT",
                                      "INTENSITY_FLOAT",  "DEPTH_UNORM_INT16"};
  for (const char* c : kCore)
    if (format == c) return true;
  return false;
}

constexpr bool same_name(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}
// The texel bytes of a format, from the format table.
constexpr int texel_bytes(const char* format) {
  struct Row { const char* name; int bytes; };
  constexpr Row kRows[] = {
#define TK_FORMAT(O, T, BYTES, CLASS, BORDER, LINEAR, V, SOA) {#O "_" #T, BYTES},
#include "texelkit/formats.def"
  };
  for (const Row& r : kRows)
    if (same_name(r.name, format)) return r.bytes;
  return 0;
}
// Whether an entry row's border word is CLAMP.
constexpr bool clamps(const char* border) { return same_name(border, "CLAMP"); }

}  // namespace bench

#endif  // TEXELKIT_BENCH_IMAGE_H
