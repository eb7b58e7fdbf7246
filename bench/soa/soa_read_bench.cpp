// Group reads of an RGBA_UNSIGNED_INT8 image: one vector-scheme call per
// group against N per-work-item reads (bounds test and address inline, the
// exported load_pixel_RGBA_UNSIGNED_INT8 per texel).
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "frame/bounds.h"
#include "texelkit/texelkit.h"

namespace {

// Each timing covers 1024 * 2000 = 2,048,000 group reads.
constexpr int kGroups = 1024;
constexpr int kRepeats = 2000;

// Declared but not defined, so a width other than 4, 8 or 16 fails to compile.
template <int N> struct Group;
template <> struct Group<4> {
  using I = tk_int4; using U = tk_uint4;
  static constexpr auto clamp = soa4_read_sample_NEAREST_CLAMP_RGBA_UNSIGNED_INT8;
  static constexpr auto no_clamp = soa4_read_sample_NEAREST_NO_CLAMP_RGBA_UNSIGNED_INT8;
};
template <> struct Group<8> {
  using I = tk_int8; using U = tk_uint8;
  static constexpr auto clamp = soa8_read_sample_NEAREST_CLAMP_RGBA_UNSIGNED_INT8;
  static constexpr auto no_clamp = soa8_read_sample_NEAREST_NO_CLAMP_RGBA_UNSIGNED_INT8;
};
template <> struct Group<16> {
  using I = tk_int16; using U = tk_uint16;
  static constexpr auto clamp = soa16_read_sample_NEAREST_CLAMP_RGBA_UNSIGNED_INT8;
  static constexpr auto no_clamp = soa16_read_sample_NEAREST_NO_CLAMP_RGBA_UNSIGNED_INT8;
};

// The per-work-item equivalent of one group read.
template <int N, bool Clamp>
void scalar_group(const ImageDescriptor* d, const typename Group<N>::I& x, const typename Group<N>::I& y,
                  const void* base, typename Group<N>::U* out) {
  for (int i = 0; i < N; ++i) {
    tk_int4 c = {x[i], y[i], 0, 0};
    tk_uint4 colour = {0, 0, 0, 0};
    // With Clamp, a lane outside the image skips the load and keeps the zero colour. Without it
    // nothing is tested, so the caller must pass coordinates that are already inside.
    if (!Clamp || tk::out_of_bounds_mask(c, d) == 0) colour = load_pixel_RGBA_UNSIGNED_INT8(tk::texel_address(c, d, base));
    // Transposes texels into channel vectors: channel k of work-item i lands in lane i of out[k],
    // the layout the vector entries store.
    for (int k = 0; k < 4; ++k) reinterpret_cast<uint32_t*>(&out[k])[i] = colour[k];
  }
}

// Each repeat walks all groups before returning to the first, and the mean includes the loop and
// the call of f.
template <class F>
double ns_per_group(F&& f) {
  auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < kRepeats; ++r)
    for (int g = 0; g < kGroups; ++g) f(g);
  std::chrono::duration<double, std::nano> t = std::chrono::steady_clock::now() - start;
  return t.count() / (double(kRepeats) * kGroups);
}

template <int N>
void run(const ImageDescriptor& d, const void* base, std::mt19937& rng, int w, int h) {
  using I = typename Group<N>::I;
  using U = typename Group<N>::U;
  std::vector<I> xs(kGroups), ys(kGroups), xin(kGroups), yin(kGroups);
  for (int g = 0; g < kGroups; ++g)
    for (int i = 0; i < N; ++i) {
      // For w = 64 the remainder is 0..71, so x runs over -4..67. The cast to int comes before the
      // subtraction so that values below zero stay negative.
      xs[g][i] = int(rng() % (w + 8)) - 4, ys[g][i] = int(rng() % (h + 8)) - 4;  // about 1/4 outside
      // These stay in 0..w-1 and 0..h-1, because the NO_CLAMP reads do no bounds test.
      xin[g][i] = int(rng() % w), yin[g][i] = int(rng() % h);
    }
  // Every group has its own result vectors; they are folded once at the end.
  std::vector<std::array<U, 4>> out(kGroups);
  auto o = [&](int g) { return out[g].data(); };
  // Both sides of a pair read the same coordinates, and all four timings overwrite the same out.
  double v_clamp = ns_per_group([&](int g) { Group<N>::clamp(&d, xs[g], ys[g], base, o(g), o(g) + 1, o(g) + 2, o(g) + 3); });
  double s_clamp = ns_per_group([&](int g) { scalar_group<N, true>(&d, xs[g], ys[g], base, o(g)); });
  double v_in = ns_per_group([&](int g) { Group<N>::no_clamp(&d, xin[g], yin[g], base, o(g), o(g) + 1, o(g) + 2, o(g) + 3); });
  double s_in = ns_per_group([&](int g) { scalar_group<N, false>(&d, xin[g], yin[g], base, o(g)); });
  uint64_t sink = 0;
  for (auto& group : out) for (auto& v : group) sink += v[0];
  std::printf("N=%-2d CLAMP    vector %6.2f ns/group  per-work-item %6.2f ns/group  (%.2fx)\n", N, v_clamp, s_clamp,
              s_clamp / v_clamp);
  std::printf("N=%-2d NO_CLAMP vector %6.2f ns/group  per-work-item %6.2f ns/group  (%.2fx)\n", N, v_in, s_in,
              s_in / v_in);
  // Makes the output depend on sink, so the compiler cannot treat the folded results as unused.
  if (sink == 42) std::printf(" ");
}

}  // namespace

int main() {
  constexpr int w = 64, h = 64;
  static unsigned char pixels[h][w][4];
  // The fixed seed repeats the same pixels and coordinates on every execution; the three runs draw
  // from this one engine in turn, so reordering them changes their coordinates.
  std::mt19937 rng(1);
  for (int b = 0; b < w * h * 4; ++b) (&pixels[0][0][0])[b] = uint8_t(rng());
  alignas(16) static ImageDescriptor d;
  // Clears every field that is not assigned below.
  std::memset(&d, 0, sizeof d);
  d.pixels = pixels;
  d.size = tk_int4{w, h, 1, 1};
  d.maxCoord = tk_int4{w - 1, h - 1, 0, 0};
  // Byte steps per axis: 4 per texel, 256 per row, 16384 per slice.
  d.pitch = tk_int4{4, w * 4, w * h * 4, 0};
  d.sizeF = tk_float4{float(w), float(h), 1.0f, 1.0f};
  d.boundsMask = 0x00FF;
  run<4>(d, pixels, rng, w, h);
  run<8>(d, pixels, rng, w, h);
  run<16>(d, pixels, rng, w, h);
  return 0;
}
