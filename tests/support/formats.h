// The format registry of the tests: every row of the format table with the
// entries of its families, and the traits the tests expect of a format,
// written here from the image-format rules (channel counts and widths, the
// lane map, the border rule, the colour class) and not taken from the
// library. The table's own columns are checked against these traits at
// compile time, so a row and the tests' view of it cannot drift apart.
//
// Named subsets: all_formats(), float_class_formats(), linear_formats(),
// value_formats(), soa_formats(); format_named() finds one row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "texelkit/texelkit.h"

namespace tktest {

enum class Order { R, RG, RGBA, BGRA, sRGBA, sBGRA, A, INTENSITY, LUMINANCE, DEPTH };
enum class Type {
  UNSIGNED_INT8, UNSIGNED_INT16, UNSIGNED_INT32, SIGNED_INT8, SIGNED_INT16, SIGNED_INT32,
  UNORM_INT8, UNORM_INT16, SNORM_INT8, SNORM_INT16, HALF_FLOAT, FLOAT,
};
enum class ColourClass { Float, Int, Uint };

constexpr int channels(Order o) {
  switch (o) {
    case Order::RG: return 2;
    case Order::RGBA: case Order::BGRA: case Order::sRGBA: case Order::sBGRA: return 4;
    default: return 1;
  }
}

constexpr int channel_bytes(Type t) {
  switch (t) {
    case Type::UNSIGNED_INT8: case Type::SIGNED_INT8: case Type::UNORM_INT8: case Type::SNORM_INT8: return 1;
    case Type::UNSIGNED_INT32: case Type::SIGNED_INT32: case Type::FLOAT: return 4;
    default: return 2;
  }
}

constexpr ColourClass colour_class(Type t) {
  switch (t) {
    case Type::UNSIGNED_INT8: case Type::UNSIGNED_INT16: case Type::UNSIGNED_INT32: return ColourClass::Uint;
    case Type::SIGNED_INT8: case Type::SIGNED_INT16: case Type::SIGNED_INT32: return ColourClass::Int;
    default: return ColourClass::Float;
  }
}
constexpr bool is_float_class(Type t) { return colour_class(t) == ColourClass::Float; }
constexpr bool is_srgb(Order o) { return o == Order::sRGBA || o == Order::sBGRA; }

// The lane map: where each result lane of a read comes from, a stored
// channel index (memory order) or the constants 0 and 1.
constexpr int kLaneZero = -1, kLaneOne = -2;
struct LaneSources { int lane[4]; };
constexpr LaneSources lane_sources(Order o) {
  constexpr int Z = kLaneZero, I = kLaneOne;
  switch (o) {
    case Order::R: return {{0, Z, Z, I}};
    case Order::RG: return {{0, 1, Z, I}};
    case Order::RGBA: case Order::sRGBA: return {{0, 1, 2, 3}};
    case Order::BGRA: case Order::sBGRA: return {{2, 1, 0, 3}};
    case Order::A: return {{Z, Z, Z, 0}};
    case Order::INTENSITY: return {{0, 0, 0, 0}};
    case Order::LUMINANCE: return {{0, 0, 0, I}};
    case Order::DEPTH: return {{0, I, I, I}};
  }
  return {};
}

// The colour lane each stored channel is written from, in memory order: the
// first lane the lane map fills from it.
inline std::vector<int> stored_lanes(Order o) {
  std::vector<int> v(size_t(channels(o)), -1);
  LaneSources s = lane_sources(o);
  for (int lane = 3; lane >= 0; --lane)
    if (s.lane[lane] >= 0) v[size_t(s.lane[lane])] = lane;
  return v;
}

// The border rule: alpha 1 for the orders that have no stored alpha but
// report an opaque one (R, RG, LUMINANCE); every other border is all zeros.
constexpr bool opaque_border(Order o) { return o == Order::R || o == Order::RG || o == Order::LUMINANCE; }
inline tk_uint4 border_bits(Order o, Type t) {
  return tk_uint4{0, 0, 0, opaque_border(o) ? (is_float_class(t) ? 0x3F800000u : 1u) : 0u};
}

// The structure-of-arrays vector scheme: the one group-read layout (four
// 8-bit channels, a 32-bit texel) whose bounds test runs on maxCoord for the
// group and whose addresses come from base; the other SoA formats take the
// scalar bounds test per lane.
constexpr bool soa_vector_scheme(Order o, Type t) { return channels(o) == 4 && channel_bytes(t) == 1; }

using NearestRead = tk_uint4 (*)(tk_int4, const ImageDescriptor*, const void*);
using LinearRead = tk_float4 (*)(tk_int4, tk_int4, tk_float4, const ImageDescriptor*, const void*);
// A structure-of-arrays entry with its type erased; the SoA tests cast it
// back to the exact type of its group size.
using AnyEntry = void (*)();
struct SoaEntries {
  AnyEntry read[2];  // NO_CLAMP, CLAMP
  AnyEntry write;
};

struct Format {
  std::string name;
  Order order;
  Type type;
  int bytes;
  bool linear, has_value, soa;
  tk_uint4 (*load_pixel)(const void*);                 // the colour's 128 bits
  float (*load_value)(const void*);                    // null without a load_value entry
  void (*write)(const uint32_t* colour, void* texel);  // colour: four lane bit patterns
  NearestRead nearest_no_clamp, nearest_clamp;
  tk_float4 (*load_pixel_float)(const void*);          // the decoder itself, for linear formats
  LinearRead read[3][2];                               // [dim - 1][clamp], for linear formats
  SoaEntries soa_entries[3];                           // groups of 4, 8, 16, for SoA formats

  void load(const void* texel, uint32_t* colour) const {
    tk_uint4 c = load_pixel(texel);
    std::memcpy(colour, &c, 16);
  }
  int channels() const { return tktest::channels(order); }
  int width() const { return channel_bytes(type); }
  bool float_class() const { return is_float_class(type); }
  bool srgb() const { return is_srgb(order); }
  bool luminance() const { return order == Order::LUMINANCE; }
  tk_uint4 border() const { return border_bits(order, type); }
  bool vector_scheme() const { return soa && soa_vector_scheme(order, type); }
};

// A format parameter prints as its name.
inline void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

namespace registry {

constexpr bool same(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}
// The table's border column against the border rule and the colour class.
constexpr bool border_agrees(const char* column, Order o, Type t) {
  const char* cls = colour_class(t) == ColourClass::Float ? "Float" : colour_class(t) == ColourClass::Int ? "Int" : "Uint";
  if (o == Order::DEPTH) return same(column, "DepthFloat") && is_float_class(t);
  char want[16] = {};
  const char* stem = opaque_border(o) ? "Alpha" : "NoAlpha";
  int n = 0;
  for (const char* p = stem; *p; ++p) want[n++] = *p;
  for (const char* p = cls; *p; ++p) want[n++] = *p;
  return same(column, want);
}
constexpr bool class_agrees(const char* column, Type t) {
  return same(column, colour_class(t) == ColourClass::Float ? "float4"
                      : colour_class(t) == ColourClass::Int ? "int4" : "uint4");
}

#define TKTEST_IF_0(...) {}
#define TKTEST_IF_1(...) __VA_ARGS__
#define TKTEST_IF(flag, ...) TKTEST_IF_##flag(__VA_ARGS__)
#define TKTEST_ANY(E) reinterpret_cast<AnyEntry>(E)
#define TKTEST_SOA(N, O, T)                                                                \
  {{TKTEST_ANY(soa##N##_read_sample_NEAREST_NO_CLAMP_##O##_##T),                           \
    TKTEST_ANY(soa##N##_read_sample_NEAREST_CLAMP_##O##_##T)},                             \
   TKTEST_ANY(soa##N##_write_sample_##O##_##T)}
#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA)                                                    \
  static_assert(channels(Order::O) * channel_bytes(Type::T) == BYTES, #O "_" #T ": texel size");              \
  static_assert(class_agrees(#CLS, Type::T), #O "_" #T ": colour class");                                     \
  static_assert(border_agrees(#BORDER, Order::O, Type::T), #O "_" #T ": border");                             \
  static_assert((LIN == 1) == is_float_class(Type::T), #O "_" #T ": linear reads are the float class's");     \
  static_assert(VAL == 0 || channels(Order::O) == 1, #O "_" #T ": load_value is single-channel");             \
  static_assert(SOA == 0 || colour_class(Type::T) == ColourClass::Uint, #O "_" #T ": SoA is unsigned");
#include "texelkit/formats.def"

inline std::vector<Format> rows() {
  return {
#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA)                                                     \
  {#O "_" #T, Order::O, Type::T, BYTES, LIN == 1, VAL == 1, SOA == 1,                                          \
   [](const void* p) { return __builtin_bit_cast(tk_uint4, load_pixel_##O##_##T(p)); },                       \
   TKTEST_IF(VAL, [](const void* p) { return load_value_##O##_##T(p); }),                                      \
   [](const uint32_t* l, void* t) {                                                                            \
     decltype(load_pixel_##O##_##T(nullptr)) c;                                                                \
     std::memcpy(&c, l, 16);                                                                                   \
     write_sample_##O##_##T(c, t);                                                                             \
   },                                                                                                          \
   [](tk_int4 c, const ImageDescriptor* i, const void* b) {                                                    \
     return __builtin_bit_cast(tk_uint4, read_sample_NEAREST_NO_CLAMP_##O##_##T(c, i, b));                     \
   },                                                                                                          \
   [](tk_int4 c, const ImageDescriptor* i, const void* b) {                                                    \
     return __builtin_bit_cast(tk_uint4, read_sample_NEAREST_CLAMP_##O##_##T(c, i, b));                        \
   },                                                                                                          \
   TKTEST_IF(LIN, load_pixel_##O##_##T),                                                                       \
   TKTEST_IF(LIN, {{read_sample_LINEAR1D_NO_CLAMP_##O##_##T, read_sample_LINEAR1D_CLAMP_##O##_##T},            \
                   {read_sample_LINEAR2D_NO_CLAMP_##O##_##T, read_sample_LINEAR2D_CLAMP_##O##_##T},            \
                   {read_sample_LINEAR3D_NO_CLAMP_##O##_##T, read_sample_LINEAR3D_CLAMP_##O##_##T}}),          \
   TKTEST_IF(SOA, {TKTEST_SOA(4, O, T), TKTEST_SOA(8, O, T), TKTEST_SOA(16, O, T)})},
#include "texelkit/formats.def"
  };
}
#undef TKTEST_SOA
#undef TKTEST_ANY
#undef TKTEST_IF
#undef TKTEST_IF_1
#undef TKTEST_IF_0

template <class Keep>
std::vector<Format> subset(Keep keep) {
  std::vector<Format> v;
  for (const Format& f : rows())
    if (keep(f)) v.push_back(f);
  return v;
}

}  // namespace registry

constexpr size_t kFormatCount = 0
#define TK_FORMAT(...) +1
#include "texelkit/formats.def"
    ;

// Every format, in table order.
inline const std::vector<Format>& all_formats() {
  static const std::vector<Format> v = registry::rows();
  return v;
}
// The formats whose reads return float4.
inline const std::vector<Format>& float_class_formats() {
  static const std::vector<Format> v = registry::subset([](const Format& f) { return f.float_class(); });
  return v;
}
// The formats with linear reads.
inline const std::vector<Format>& linear_formats() {
  static const std::vector<Format> v = registry::subset([](const Format& f) { return f.linear; });
  return v;
}
// The single-channel formats with a load_value entry.
inline const std::vector<Format>& value_formats() {
  static const std::vector<Format> v = registry::subset([](const Format& f) { return f.has_value; });
  return v;
}
// The formats with structure-of-arrays reads and writes.
inline const std::vector<Format>& soa_formats() {
  static const std::vector<Format> v = registry::subset([](const Format& f) { return f.soa; });
  return v;
}

inline const Format& format_named(const std::string& name) {
  for (const Format& f : all_formats())
    if (f.name == name) return f;
  std::abort();
}

}  // namespace tktest
