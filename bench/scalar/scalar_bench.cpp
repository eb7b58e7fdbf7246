// ns per call of representative scalar entries, called through their
// exported symbols the way a kernel calls them (one call per image access).
// Inputs cycle through a table so nothing folds away; the minimum of several
// runs is reported, which is the least disturbed by other load.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "texelkit/texelkit.h"

namespace {

// Times single calls of the library's entries and prints nanoseconds per call for each. main()
// fills one table of inputs from a fixed seed, wraps each entry in a lambda that takes a table
// index, and best_ns() runs that lambda over the whole table many times. Values returned by an
// entry go through keep() into a volatile, so the calls cannot be dropped as unused. The table
// length must stay within what the pixel loads can index in the image.
constexpr int kInputs = 1024;
constexpr int kRepeats = 4000;

struct Inputs {
  ImageDescriptor image;
  // Room for 16 bytes per texel; the descriptor set up in main() describes 4-byte texels, which
  // take up the first 16384 bytes.
  alignas(16) unsigned char pixels[64 * 64 * 16];
  tk_int4 coord[kInputs];      // inside the 64x64 image, a quarter of them outside
  tk_float4 fcoord[kInputs];   // normalized, -0.25 .. 1.25
  tk_float4 colour[kInputs];
};

// Each of the five runs makes 4000 * 1024 = 4096000 calls, so 8.192 ms comes out as 2 ns. The
// indirect call through std::function is part of the figure.
double best_ns(const std::function<void(int)>& body) {
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < kRepeats; ++r)
      for (int i = 0; i < kInputs; ++i) body(i);
    std::chrono::duration<double, std::nano> t = std::chrono::steady_clock::now() - start;
    best = std::min(best, t.count() / (double(kRepeats) * kInputs));
  }
  return best;
}

volatile uint32_t sink;
// Stores the first four bytes of the result, so V must have at least four; one stored word is
// enough to make the result needed.
template <class V>
void keep(V v) { uint32_t u; std::memcpy(&u, &v, 4); sink = u; }

}  // namespace

int main() {
  static Inputs in;
  // The fixed seed gives the same inputs on every run, so figures can be compared between builds.
  std::mt19937 rng(3);
  for (auto& b : in.pixels) b = uint8_t(rng());
  // Clears the fields that are not assigned below.
  std::memset(&in.image, 0, sizeof in.image);
  in.image.size = tk_int4{64, 64, 1, 1};
  in.image.maxCoord = tk_int4{63, 63, 0, 0};
  // In bytes: 4 per texel and 64 * 4 = 256 per row, so it has to change along with the width or
  // the texel format.
  in.image.pitch = tk_int4{4, 256, 0, 0};
  in.image.sizeF = tk_float4{64, 64, 1, 1};
  in.image.boundsMask = 0x00FF;
  for (int i = 0; i < kInputs; ++i) {
    bool outside = rng() % 4 == 0;
    // Outside means x from 64 to 127; y stays inside.
    in.coord[i] = tk_int4{int(rng() % 64) + (outside ? 64 : 0), int(rng() % 64), 0, 0};
    // 0 gives -0.25 and 999 gives 999 / 666 - 0.25 = 1.25.
    in.fcoord[i] = tk_float4{float(rng() % 1000) / 666.0f - 0.25f, float(rng() % 1000) / 666.0f - 0.25f, 0, 0};
    // Red reaches 1.11 and blue is -0.1, so the writes also meet values beyond 0..1.
    in.colour[i] = tk_float4{float(rng() % 1000) / 900.0f, 0.5f, -0.1f, 1.0f};
  }
  const ImageDescriptor* d = &in.image;
  const void* base = in.pixels;
  alignas(16) tk_int4 c0, c1;
  alignas(16) unsigned char out[16];

  struct Row { const char* name; std::function<void(int)> body; };
  // The NO_CLAMP rows mask the coordinates into the image first: 70 & 63 is 6. The linear one
  // masks with 62, so x is even and its neighbour x + 1 is at most 63.
  const Row rows[] = {
      {"(harness alone: indirect call, no entry)", [&](int i) { keep(in.colour[i]); }},
      {"load_pixel_RGBA_UNORM_INT8", [&](int i) { keep(load_pixel_RGBA_UNORM_INT8(in.pixels + 4 * i)); }},
      {"load_pixel_sRGBA_UNORM_INT8", [&](int i) { keep(load_pixel_sRGBA_UNORM_INT8(in.pixels + 4 * i)); }},
      {"load_pixel_RGBA_HALF_FLOAT", [&](int i) { keep(load_pixel_RGBA_HALF_FLOAT(in.pixels + 8 * i)); }},
      {"read_sample_NEAREST_NO_CLAMP_RGBA_UNORM_INT8", [&](int i) { keep(read_sample_NEAREST_NO_CLAMP_RGBA_UNORM_INT8(in.coord[i] & 63, d, base)); }},
      {"read_sample_NEAREST_CLAMP_RGBA_UNORM_INT8", [&](int i) { keep(read_sample_NEAREST_CLAMP_RGBA_UNORM_INT8(in.coord[i], d, base)); }},
      {"trans_coord_float_REPEAT_TRUE_NEAREST", [&](int i) { keep(trans_coord_float_REPEAT_TRUE_NEAREST(in.fcoord[i], d)); }},
      {"trans_coord_float_MIRRORED_REPEAT_TRUE_NEAREST", [&](int i) { keep(trans_coord_float_MIRRORED_REPEAT_TRUE_NEAREST(in.fcoord[i], d)); }},
      {"trans_coord_float_float_CLAMP_TO_EDGE_TRUE_LINEAR", [&](int i) { keep(trans_coord_float_float_CLAMP_TO_EDGE_TRUE_LINEAR(in.fcoord[i], d, &c0, &c1)); }},
      {"read_sample_LINEAR2D_NO_CLAMP_RGBA_UNORM_INT8", [&](int i) { keep(read_sample_LINEAR2D_NO_CLAMP_RGBA_UNORM_INT8(in.coord[i] & 62, (in.coord[i] & 62) + 1, in.fcoord[i], d, base)); }},
      {"read_sample_LINEAR2D_CLAMP_RGBA_UNORM_INT8", [&](int i) { keep(read_sample_LINEAR2D_CLAMP_RGBA_UNORM_INT8(in.coord[i], in.coord[i] + 1, in.fcoord[i], d, base)); }},
      {"write_sample_RGBA_UNORM_INT8", [&](int i) { write_sample_RGBA_UNORM_INT8(in.colour[i], out); }},
      {"write_sample_RGBA_SNORM_INT16", [&](int i) { write_sample_RGBA_SNORM_INT16(in.colour[i], out); }},
      {"write_sample_RGBA_HALF_FLOAT", [&](int i) { write_sample_RGBA_HALF_FLOAT(in.colour[i], out); }},
      {"write_sample_sRGBA_UNORM_INT8", [&](int i) { write_sample_sRGBA_UNORM_INT8(in.colour[i], out); }},
  };
  std::printf("%-52s %8s\n", "entry", "ns/call");
  // The harness row is printed like the others and not subtracted from them.
  for (const Row& r : rows) std::printf("%-52s %8.2f\n", r.name, best_ns(r.body));
  return 0;
}
