// The image workloads that texelkit-workloads (i386, through the library)
// and texelkit-peer-pocl (64-bit, through an OpenCL runtime) both run: names,
// image sizes, coordinate mappings, source data and the bytes each output
// pixel moves. Plain C++17, no library types, so both programs share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../options.h"

namespace wl {

enum Id { W1, W1soa, W2, W3, W4, W5, W6a, W6b, W7, kCount };

// Which storage a workload reads and writes.
enum class Texel { None, Uint8x4, Unorm8x4, Floatx4, Float1, Halfx4 };

inline size_t texel_bytes(Texel t) {
  switch (t) {
    case Texel::None: return 0;
    case Texel::Uint8x4: case Texel::Unorm8x4: case Texel::Float1: return 4;
    case Texel::Halfx4: return 8;
    case Texel::Floatx4: return 16;
  }
  return 0;
}

struct Info {
  const char* name;
  Texel source, output;
  const char* what;
};

inline const Info& info(int id) {
  static const Info rows[kCount] = {
      {"W1", Texel::Uint8x4, Texel::Uint8x4, "nearest copy RGBA_UNSIGNED_INT8, integer coordinates, CLAMP_TO_EDGE unnormalized"},
      {"W1soa", Texel::Uint8x4, Texel::Uint8x4, "W1 through the soa8 read and write entries (8 work-items per call)"},
      {"W2", Texel::Unorm8x4, Texel::Unorm8x4, "nearest RGBA_UNORM_INT8, normalized REPEAT, shifted by (+0.25, -0.375) of the image"},
      {"W3", Texel::Unorm8x4, Texel::Unorm8x4, "bilinear RGBA_UNORM_INT8, normalized CLAMP_TO_EDGE, magnification 1.37, offset (0.25, 0.125) texel"},
      {"W4", Texel::Floatx4, Texel::Floatx4, "W3 on RGBA_FLOAT"},
      {"W5", Texel::Float1, Texel::Float1, "trilinear R_FLOAT 256x256x64 volume, normalized CLAMP_TO_EDGE, oblique slice z = y"},
      {"W6a", Texel::None, Texel::Unorm8x4, "writes only: computed colour to RGBA_UNORM_INT8"},
      {"W6b", Texel::None, Texel::Halfx4, "writes only: computed colour to RGBA_HALF_FLOAT"},
      {"W7", Texel::Unorm8x4, Texel::Unorm8x4, "nearest RGBA_UNORM_INT8, CLAMP (border), x runs over -0.5 .. 1.5 widths: half outside"},
  };
  return rows[id];
}

// W5's volume, whatever the output size.
constexpr int kVolumeW = 256, kVolumeH = 256, kVolumeD = 64;
constexpr double kMagnification = 1.37;
constexpr double kOffsetX = 0.25, kOffsetY = 0.125;  // W3/W4 offset in source texels

// Source extents (width, height, depth) of a workload for an output of side
// `size`; W3/W4 read an image 1.37 times smaller (rounded).
struct Extent { int w, h, d; };
inline Extent source_extent(int id, int size) {
  switch (id) {
    case W3: case W4: {
      int side = int(size / kMagnification + 0.5);
      return {side, side, 1};
    }
    case W5: return {kVolumeW, kVolumeH, kVolumeD};
    case W6a: case W6b: return {0, 0, 0};
    default: return {size, size, 1};
  }
}

// Normalized coordinate of output column x (or row y) as x * scale + offset,
// both sides computing it in single precision. For a power-of-two size every
// mapping but W3/W4's is exact, so nearest reads agree texel for texel.
struct Axis { float scale, offset; };
struct Mapping { Axis x, y; };
inline Mapping mapping(int id, int size) {
  double inv = 1.0 / size;
  switch (id) {
    case W2: return {{float(inv), float(0.5 * inv + 0.25)}, {float(inv), float(0.5 * inv - 0.375)}};
    case W3: case W4: {
      double side = source_extent(id, size).w;
      double step = 1.0 / (kMagnification * side);
      return {{float(step), float((0.5 / kMagnification + kOffsetX) / side)},
              {float(step), float((0.5 / kMagnification + kOffsetY) / side)}};
    }
    case W7: return {{float(2 * inv), float(inv - 0.5)}, {float(inv), float(0.5 * inv)}};
    default: return {{float(inv), float(0.5 * inv)}, {float(inv), float(0.5 * inv)}};  // W5: z = v
  }
}


// Bytes the workload must move per output pixel: every source texel once
// (all are touched, also by W7's stride-2 walk) plus the output texel.
inline double bytes_per_pixel(int id, int size) {
  const Info& in = info(id);
  Extent e = source_extent(id, size);
  double source = double(e.w) * e.h * e.d * texel_bytes(in.source);
  return source / (double(size) * size) + texel_bytes(in.output);
}

// Deterministic source data: a 32-bit hash of the byte or element index.
inline uint32_t hash(uint32_t v) {
  v ^= v >> 16; v *= 0x7feb352dU; v ^= v >> 15; v *= 0x846ca68bU; v ^= v >> 16;
  return v;
}
// Fills a source image of `count` texels: random bytes for the 8-bit formats,
// floats in [0, 1) for the float formats.
inline void fill_source(Texel t, void* storage, size_t count) {
  if (t == Texel::Floatx4 || t == Texel::Float1) {
    float* f = static_cast<float*>(storage);
    size_t n = count * (t == Texel::Floatx4 ? 4 : 1);
    for (size_t i = 0; i < n; ++i) f[i] = float(hash(uint32_t(i)) >> 8) * (1.0f / 16777216.0f);
  } else {
    uint8_t* b = static_cast<uint8_t*>(storage);
    for (size_t i = 0; i < count * 4; ++i) b[i] = uint8_t(hash(uint32_t(i)));
  }
}

// The workloads named in `list` (comma-separated, "" for all) as one flag per
// id; false for a name that is no workload's.
inline bool select_workloads(const std::string& list, std::vector<bool>& chosen) {
  std::vector<std::string> names;
  for (int id = 0; id < kCount; ++id) names.push_back(info(id).name);
  return bench_options::select_names(list, names, chosen);
}

inline std::string dump_path(const std::string& dir, int id) { return dir + "/" + info(id).name + ".raw"; }

}  // namespace wl
