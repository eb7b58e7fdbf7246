// Every row of the sampler map in texelkit.json, called as the map lists it
// (the translation, then the read, on a descriptor filled as the map says
// for the image's dimension), gives what a per-lane reference of that
// OpenCL sampler gives: each addressing mode, nearest and linear filtering,
// normalized, unnormalized and integer coordinates, 1D, 2D and 3D images and
// the SoA group reads, for a float-class and an integer format each.
//
// The texel values are small integers and the coordinates multiples of
// 1/4 texel on images of 4 x 2 x 2 texels, so every linear blend is exact
// whatever the order of its operations: the reference sums in double.
// Coordinates outside the image and NaN are included; the texels lie in a
// buffer of garbage bytes against a guard page, so a read the map lets
// escape the image shows.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "support/formats.h"
#include "support/test_image.h"

namespace {

struct Row {
  std::string addressing, filter, coordinates;
  int dim, group;
  std::string translation, read, formats;
};

const Row kRows[] = {
#define TK_ROW(A, F, C, D, G, T, R, FM) {A, F, C, D, G, T, R, FM},
#include "sampler_rows.inc"
#undef TK_ROW
};

using Colour = std::array<double, 4>;

// The formats the rows are run with (their facts from the format registry),
// and what their texels hold.
struct Format {
  const char* name;
  int bytes;
  bool float_class, soa, one_channel;
  tk_uint4 border_bits;
};
Format run_with(const char* name) {
  const tktest::Format& f = tktest::format_named(name);
  return {name, f.bytes, f.float_class(), f.soa, f.channels() == 1, f.border()};
}
const Format kFormats[] = {
    run_with("RGBA_FLOAT"),
    run_with("R_SIGNED_INT16"),
    run_with("RGBA_UNSIGNED_INT8"),
    run_with("R_UNSIGNED_INT16"),
};

bool serves(const Row& r, const Format& f) {
  if (r.formats == "soa") return f.soa;
  if (r.formats == "linear") return f.float_class;
  return !f.soa;  // "all": one float and one signed format stand for the rest
}

// The channel values of texel (x, y, z): distinct small integers.
int texel_value(const Format& f, int x, int y, int z, int c) {
  int at = x + 4 * y + 8 * z;
  if (!strcmp(f.name, "RGBA_FLOAT")) return 1 + at + 16 * c;
  if (!strcmp(f.name, "R_SIGNED_INT16")) return 3 * at - 20;
  if (!strcmp(f.name, "RGBA_UNSIGNED_INT8")) return 4 * at + c + 1;
  return 1000 + at;  // R_UNSIGNED_INT16
}

Colour decoded(const Format& f, int x, int y, int z) {
  if (f.one_channel) return {double(texel_value(f, x, y, z, 0)), 0, 0, 1};
  Colour c;
  for (int i = 0; i < 4; ++i) c[i] = texel_value(f, x, y, z, i);
  return c;
}

// Border colour: the registry's border rule (transparent black for RGBA,
// opaque black for R), as values.
Colour border(const Format& f) {
  Colour c;
  for (int l = 0; l < 4; ++l)
    c[l] = f.float_class ? double(tktest::f32(f.border_bits[l])) : double(int32_t(f.border_bits[l]));
  return c;
}

// A 1D, 2D or 3D image of 4 x 2 x 2 texels (the axes it has), its descriptor
// filled as the sampler map says: absent axes size 1, maxCoord 0, sizeF 1.0,
// pitch 0; boundsMask selects the axes the image has.
struct Image {
  static constexpr size_t kSlack = 512;
  Format format;
  int n[3];
  tktest::GuardedBuffer buffer;
  unsigned char* texels;
  ImageDescriptor descriptor;

  Image(const Format& f, int dim)
      : format(f), n{4, dim >= 2 ? 2 : 1, dim >= 3 ? 2 : 1}, buffer(2 * kSlack + 16 * f.bytes) {
    std::memset(buffer.data(), 0xA5, buffer.size());
    texels = buffer.data() + kSlack;
    for (int z = 0; z < n[2]; ++z)
      for (int y = 0; y < n[1]; ++y)
        for (int x = 0; x < n[0]; ++x) store(x, y, z);
    std::memset(&descriptor, 0xA5, sizeof descriptor);
    descriptor.pixels = texels;
    descriptor.size = tk_int4{n[0], n[1], n[2], 1};
    descriptor.maxCoord = tk_int4{n[0] - 1, n[1] - 1, n[2] - 1, 0};
    descriptor.sizeF = tk_float4{float(n[0]), float(n[1]), float(n[2]), 1.0f};
    descriptor.pitch = tk_int4{f.bytes, dim >= 2 ? n[0] * f.bytes : 0, dim >= 3 ? n[0] * n[1] * f.bytes : 0, 0};
    descriptor.boundsMask = dim == 1 ? 0x000F : dim == 2 ? 0x00FF : 0x0FFF;
  }
  void store(int x, int y, int z) {
    unsigned char* t = texels + ((z * n[1] + y) * n[0] + x) * format.bytes;
    for (int c = 0; c < (format.one_channel ? 1 : 4); ++c) {
      int v = texel_value(format, x, y, z, c);
      if (format.bytes == 16) {
        float value = float(v);
        std::memcpy(t + 4 * c, &value, 4);
      } else if (format.bytes == 4) {
        t[c] = uint8_t(v);
      } else {
        uint16_t value = uint16_t(v);
        std::memcpy(t, &value, 2);
      }
    }
  }
  // Texel colour, or the border colour when an index is -1.
  Colour at(int x, int y, int z) const {
    if (x < 0 || y < 0 || z < 0) return border(format);
    return decoded(format, x, y, z);
  }
};

// The per-lane reference of the OpenCL sampler on one axis of n texels.
// u is the coordinate in texel units after the addressing mode's wrap.
double texel_units(const std::string& mode, bool normalized, double s, int n) {
  if (mode == "REPEAT") return (s - std::floor(s)) * n;
  if (mode == "MIRRORED_REPEAT") return std::fabs(s - 2 * std::nearbyint(s / 2)) * n;
  return normalized ? s * n : s;
}

// Nearest: the texel index, or -1 for the border colour. A NaN coordinate
// reads as the border colour, but under CLAMP_TO_EDGE as texel 0.
int nearest_index(const std::string& mode, bool normalized, double s, int n) {
  if (std::isnan(s)) return mode == "CLAMP_TO_EDGE" ? 0 : -1;
  long i = long(std::floor(texel_units(mode, normalized, s, n)));
  if (mode == "CLAMP_TO_EDGE") return int(std::clamp(i, 0L, long(n - 1)));
  if (mode == "REPEAT") return i > n - 1 ? 0 : int(i);
  if (mode == "MIRRORED_REPEAT") return int(std::min(i, long(n - 1)));
  return i < 0 || i >= n ? -1 : int(i);
}

int integer_index(const std::string& mode, long i, int n) {
  if (mode == "CLAMP_TO_EDGE") return int(std::clamp(i, 0L, long(n - 1)));
  return i < 0 || i >= n ? -1 : int(i);
}

// Linear: the two texel indices (-1: border colour) and the upper one's weight.
struct Corners {
  int i0, i1;
  double weight;
};
Corners linear_corners(const std::string& mode, bool normalized, double s, int n) {
  double c = texel_units(mode, normalized, s, n) - 0.5;
  double f = std::floor(c);
  long i0 = long(f), i1 = i0 + 1;
  if (mode == "CLAMP_TO_EDGE") {
    i0 = std::clamp(i0, 0L, long(n - 1));
    i1 = std::clamp(i1, 0L, long(n - 1));
  } else if (mode == "REPEAT") {
    if (i0 < 0) i0 += n;
    if (i1 > n - 1) i1 -= n;
  } else if (mode == "MIRRORED_REPEAT") {
    i0 = std::max(i0, 0L);
    i1 = std::min(i1, long(n - 1));
  } else {
    if (i0 < 0 || i0 >= n) i0 = -1;
    if (i1 < 0 || i1 >= n) i1 = -1;
  }
  return {int(i0), int(i1), c - f};
}

// The sampler's translation mode: CLK_ADDRESS_CLAMP is NONE arithmetic with the border colour.
std::string mode_of(const Row& r) { return r.addressing == "CLAMP" ? "NONE" : r.addressing; }

Colour reference_float(const Row& r, const Image& image, const double s[3]) {
  bool normalized = r.coordinates == "normalized";
  std::string mode = mode_of(r);
  if (r.filter == "NEAREST") {
    int i[3];
    for (int a = 0; a < 3; ++a) i[a] = nearest_index(mode, normalized, s[a], image.n[a]);
    return image.at(i[0], i[1], i[2]);
  }
  Corners k[3];
  for (int a = 0; a < 3; ++a) k[a] = linear_corners(mode, normalized, s[a], image.n[a]);
  Colour sum{0, 0, 0, 0};
  for (int corner = 0; corner < (1 << r.dim); ++corner) {
    double w = 1;
    int i[3] = {0, 0, 0};
    for (int a = 0; a < r.dim; ++a) {
      bool upper = corner >> a & 1;
      w *= upper ? k[a].weight : 1 - k[a].weight;
      i[a] = upper ? k[a].i1 : k[a].i0;
    }
    Colour c = image.at(i[0], i[1], i[2]);
    for (int l = 0; l < 4; ++l) sum[l] += w * c[l];
  }
  return sum;
}

// The library's result lanes as the colour class holds them.
Colour lanes(tk_int4 bits, const Format& f) {
  Colour c;
  for (int l = 0; l < 4; ++l) {
    if (f.float_class) c[l] = tktest::f32(uint32_t(bits[l]));
    else if (f.soa) c[l] = uint32_t(bits[l]);
    else c[l] = bits[l];
  }
  return c;
}

template <class F>
F entry(const std::string& name) {
  void* p = dlsym(RTLD_DEFAULT, name.c_str());
  EXPECT_NE(p, nullptr) << name << " is not exported";
  return reinterpret_cast<F>(p);
}

std::string read_name(const Row& r, const Format& f) {
  std::string n = r.read;
  return n.replace(n.find("%F"), 2, f.name);
}

std::string describe(const Row& r, const Format& f) {
  return r.addressing + "," + r.filter + "," + r.coordinates + "," + std::to_string(r.dim) + "D" +
         (r.group ? ",soa" + std::to_string(r.group) : "") + " " + f.name + ": " +
         (r.translation.empty() ? "" : r.translation + " + ") + read_name(r, f);
}

// Float coordinates per axis, in texel units: outside on both sides, on and
// between texel centres and edges, far beyond (the wraps), and NaN.
const double kTexelCoords[] = {-1.25, -0.5, 0.0, 0.25, 0.5, 1.75, 2.5, 3.0, 3.75, 4.0, 4.5, 5.25, 7.5, NAN};
const long kIntCoords[] = {INT32_MIN, -2, -1, 0, 1, 2, 3, 4, 5};

using NearestTranslation = tk_int4 (*)(tk_float4, const ImageDescriptor*);
using LinearTranslation = tk_float4 (*)(tk_float4, const ImageDescriptor*, tk_int4*, tk_int4*);
using IntTranslation = tk_int4 (*)(tk_int4, const ImageDescriptor*);
template <class Colour4>
using NearestReadOf = Colour4 (*)(tk_int4, const ImageDescriptor*, const void*);
using LinearRead = tk_float4 (*)(tk_int4, tk_int4, tk_float4, const ImageDescriptor*, const void*);

// A nearest read through the pointer type of its colour class; the lanes' bits.
tk_int4 nearest_read(const std::string& name, const Format& f, tk_int4 coord, const Image& image) {
  tk_int4 bits;
  if (f.float_class) {
    tk_float4 c = entry<NearestReadOf<tk_float4>>(name)(coord, &image.descriptor, image.texels);
    std::memcpy(&bits, &c, sizeof bits);
  } else if (f.soa) {
    tk_uint4 c = entry<NearestReadOf<tk_uint4>>(name)(coord, &image.descriptor, image.texels);
    std::memcpy(&bits, &c, sizeof bits);
  } else {
    bits = entry<NearestReadOf<tk_int4>>(name)(coord, &image.descriptor, image.texels);
  }
  return bits;
}

// Every point of a grid over the image's axes (absent axes at 0), values
// from `per_axis`.
template <class T, size_t K, class Visit>
void grid(const T (&per_axis)[K], int dim, Visit visit) {
  size_t count[3] = {K, dim >= 2 ? K : 1, dim >= 3 ? K : 1};
  for (size_t z = 0; z < count[2]; ++z)
    for (size_t y = 0; y < count[1]; ++y)
      for (size_t x = 0; x < count[0]; ++x)
        visit(per_axis[x], dim >= 2 ? per_axis[y] : T(0), dim >= 3 ? per_axis[z] : T(0));
}

void run_float_row(const Row& r, const Format& f) {
  Image image(f, r.dim);
  bool normalized = r.coordinates == "normalized";
  grid(kTexelCoords, r.dim, [&](double x, double y, double z) {
    double s[3] = {x, y, z};
    if (normalized)
      for (int a = 0; a < 3; ++a) s[a] /= image.n[a];
    tk_float4 coord{float(s[0]), float(s[1]), float(s[2]), 0.0f};
    Colour got;
    if (r.filter == "NEAREST") {
      tk_int4 texel = entry<NearestTranslation>(r.translation)(coord, &image.descriptor);
      got = lanes(nearest_read(read_name(r, f), f, texel, image), f);
    } else {
      alignas(16) tk_int4 lower, upper;
      tk_float4 weights = entry<LinearTranslation>(r.translation)(coord, &image.descriptor, &lower, &upper);
      tk_float4 colour = entry<LinearRead>(read_name(r, f))(lower, upper, weights, &image.descriptor, image.texels);
      tk_int4 bits;
      std::memcpy(&bits, &colour, sizeof bits);
      got = lanes(bits, f);
      // A NaN position has no defined colour; the call above shows it stays inside the buffer.
      if (std::isnan(x) || std::isnan(y) || std::isnan(z)) return;
    }
    Colour want = reference_float(r, image, s);
    for (int l = 0; l < 4; ++l)
      ASSERT_EQ(got[l], want[l]) << describe(r, f) << " at (" << s[0] << ", " << s[1] << ", " << s[2] << ") lane "
                                 << l;
  });
}

void run_integer_row(const Row& r, const Format& f) {
  Image image(f, r.dim);
  grid(kIntCoords, r.dim, [&](long x, long y, long z) {
    tk_int4 coord{int32_t(x), int32_t(y), int32_t(z), 0};
    if (!r.translation.empty()) coord = entry<IntTranslation>(r.translation)(coord, &image.descriptor);
    Colour got = lanes(nearest_read(read_name(r, f), f, coord, image), f);
    Colour want = image.at(integer_index(r.addressing, x, image.n[0]), integer_index(r.addressing, y, image.n[1]),
                           integer_index(r.addressing, z, image.n[2]));
    for (int l = 0; l < 4; ++l)
      ASSERT_EQ(got[l], want[l]) << describe(r, f) << " at (" << x << ", " << y << ", " << z << ") lane " << l;
  });
}

// A group read of N work-items over the 2D grid of integer coordinates, N
// points per call.
template <int N>
void run_group_row(const Row& r, const Format& f) {
  typedef int32_t IntN __attribute__((ext_vector_type(N)));
  typedef uint32_t UintN __attribute__((ext_vector_type(N)));
  using GroupRead = void (*)(const ImageDescriptor*, IntN, IntN, const void*, UintN*, UintN*, UintN*, UintN*);
  Image image(f, 2);
  std::vector<std::pair<long, long>> points;
  grid(kIntCoords, 2, [&](long x, long y, long) { points.push_back({x, y}); });
  while (points.size() % N) points.push_back(points[points.size() % N]);
  for (size_t first = 0; first < points.size(); first += N) {
    IntN x, y;
    for (int i = 0; i < N; ++i) {
      x[i] = int32_t(points[first + i].first);
      y[i] = int32_t(points[first + i].second);
    }
    alignas(64) UintN out[4];
    entry<GroupRead>(read_name(r, f))(&image.descriptor, x, y, image.texels, &out[0], &out[1], &out[2], &out[3]);
    for (int i = 0; i < N; ++i) {
      Colour want = image.at(integer_index(r.addressing, x[i], image.n[0]),
                             integer_index(r.addressing, y[i], image.n[1]), 0);
      for (int c = 0; c < 4; ++c)
        ASSERT_EQ(double(out[c][i]), want[c]) << describe(r, f) << " work-item " << i << " at (" << x[i] << ", "
                                             << y[i] << ") channel " << c;
    }
  }
}

TEST(SamplerMap, EveryRowGivesTheSamplersColours) {
  ASSERT_GT(std::size(kRows), 0u);
  int runs = 0;
  for (const Row& r : kRows)
    for (const Format& f : kFormats) {
      if (!serves(r, f)) continue;
      SCOPED_TRACE(describe(r, f));
      ++runs;
      if (r.group == 4) run_group_row<4>(r, f);
      else if (r.group == 8) run_group_row<8>(r, f);
      else if (r.group == 16) run_group_row<16>(r, f);
      else if (r.coordinates == "integer") run_integer_row(r, f);
      else run_float_row(r, f);
      if (HasFatalFailure()) return;
    }
  EXPECT_GE(runs, int(std::size(kRows)));
}

// The map covers every sampler a kernel can have: each addressing mode with
// each filter, coordinate kind and dimension it allows, once.
TEST(SamplerMap, CoversEverySamplerOnce) {
  std::vector<std::string> keys, want;
  for (const Row& r : kRows)
    keys.push_back(r.addressing + "," + r.filter + "," + r.coordinates + "," + std::to_string(r.dim) + "," +
                   std::to_string(r.group));
  for (std::string mode : {"NONE", "CLAMP", "CLAMP_TO_EDGE", "REPEAT", "MIRRORED_REPEAT"})
    for (int dim = 1; dim <= 3; ++dim) {
      for (std::string filter : {"NEAREST", "LINEAR"}) {
        want.push_back(mode + "," + filter + ",normalized," + std::to_string(dim) + ",0");
        // Unnormalized coordinates allow no wrapping modes.
        if (mode != "REPEAT" && mode != "MIRRORED_REPEAT")
          want.push_back(mode + "," + filter + ",unnormalized," + std::to_string(dim) + ",0");
      }
      if (mode == "NONE" || mode == "CLAMP" || mode == "CLAMP_TO_EDGE")
        want.push_back(mode + ",NEAREST,integer," + std::to_string(dim) + ",0");
    }
  for (std::string mode : {"NONE", "CLAMP"})
    for (int n : {4, 8, 16}) want.push_back(mode + ",NEAREST,integer,2," + std::to_string(n));
  std::sort(keys.begin(), keys.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(keys, want);
}

}  // namespace
