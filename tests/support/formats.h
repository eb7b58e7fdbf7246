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
#include <cstdio>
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
// The slot of group size n in a format's soa_entries.
constexpr int soa_slot(int n) { return n == 4 ? 0 : n == 8 ? 1 : 2; }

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

// A decoder returning float4 is also kept as itself (the linear formats').
inline void keep_float_decoder(tk_float4 (*&slot)(const void*), tk_float4 (*decoder)(const void*)) { slot = decoder; }
template <class Decoder>
void keep_float_decoder(tk_float4 (*&)(const void*), Decoder) {}
// A write called with a colour given as four lane bit patterns.
template <class Colour>
void write_bits(void (*write)(Colour, void*), const uint32_t* lanes, void* texel) {
  Colour c;
  std::memcpy(&c, lanes, 16);
  write(c, texel);
}

inline Format& format_of(std::vector<Format>& v, Order o, Type t) {
  for (Format& f : v)
    if (f.order == o && f.type == t) return f;
  std::abort();
}
// The dimension a linear read's filter word names (LINEAR1D: 1).
constexpr int dimension_of(const char* filter) { return filter[sizeof "LINEAR" - 1] - '0'; }

// Every row of the format table, its entries taken from the generated entry
// rows (one per entry, tk_entry_rows.def) by their families and words; then
// every family its columns promise must have its entries.
inline std::vector<Format> rows() {
  std::vector<Format> v;
#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA) \
  v.push_back({});                                         \
  v.back().name = #O "_" #T;                               \
  v.back().order = Order::O;                               \
  v.back().type = Type::T;                                 \
  v.back().bytes = BYTES;                                  \
  v.back().linear = LIN == 1;                              \
  v.back().has_value = VAL == 1;                           \
  v.back().soa = SOA == 1;
#include "texelkit/formats.def"

#define TKTEST_AT(O, T) format_of(v, Order::O, Type::T)
#define TKTEST_DECODE_pixel(NAME, O, T)                                                              \
  TKTEST_AT(O, T).load_pixel = [](const void* p) { return __builtin_bit_cast(tk_uint4, NAME(p)); }; \
  keep_float_decoder(TKTEST_AT(O, T).load_pixel_float, NAME);
#define TKTEST_DECODE_value(NAME, O, T) TKTEST_AT(O, T).load_value = NAME;
#define TKTEST_DECODE_none(...)
#define TK_ROW_decode(NAME, O, T, CLS, N, FORM, ...) TKTEST_DECODE_##FORM(NAME, O, T)
#define TKTEST_ENCODE_sample(NAME, O, T) \
  TKTEST_AT(O, T).write = [](const uint32_t* lanes, void* texel) { write_bits(NAME, lanes, texel); };
#define TKTEST_ENCODE_none(...)
#define TK_ROW_encode(NAME, O, T, CLS, N, FORM, ...) TKTEST_ENCODE_##FORM(NAME, O, T)
#define TK_ROW_read_nearest(NAME, O, T, CLS, N, FORM, FILTER, BORDER, ...)                             \
  (same(#BORDER, "CLAMP") ? TKTEST_AT(O, T).nearest_clamp : TKTEST_AT(O, T).nearest_no_clamp) =        \
      [](tk_int4 c, const ImageDescriptor* i, const void* b) { return __builtin_bit_cast(tk_uint4, NAME(c, i, b)); };
#define TKTEST_LINEAR_read(NAME, O, T, FILTER, BORDER) \
  TKTEST_AT(O, T).read[dimension_of(#FILTER) - 1][same(#BORDER, "CLAMP")] = NAME;
#define TKTEST_LINEAR_none(...)
#define TK_ROW_read_linear(NAME, O, T, CLS, N, FORM, FILTER, BORDER, ...) \
  TKTEST_LINEAR_##FORM(NAME, O, T, FILTER, BORDER)
#define TK_ROW_soa_read(NAME, O, T, CLS, N, FORM, FILTER, BORDER, ...) \
  TKTEST_AT(O, T).soa_entries[soa_slot(N)].read[same(#BORDER, "CLAMP")] = reinterpret_cast<AnyEntry>(NAME);
#define TK_ROW_soa_write(NAME, O, T, CLS, N, ...) \
  TKTEST_AT(O, T).soa_entries[soa_slot(N)].write = reinterpret_cast<AnyEntry>(NAME);
#include "tk_entry_rows.def"
#undef TKTEST_AT
#undef TKTEST_DECODE_pixel
#undef TKTEST_DECODE_value
#undef TKTEST_DECODE_none
#undef TKTEST_ENCODE_sample
#undef TKTEST_ENCODE_none
#undef TKTEST_LINEAR_read
#undef TKTEST_LINEAR_none

  for (const Format& f : v) {
    bool linear = true, soa = true;
    for (auto& dim : f.read) linear = linear && dim[0] && dim[1];
    for (auto& group : f.soa_entries) soa = soa && group.read[0] && group.read[1] && group.write;
    if (!f.load_pixel || !f.write || !f.nearest_clamp || !f.nearest_no_clamp ||
        f.has_value != (f.load_value != nullptr) || f.linear != linear || f.linear != (f.load_pixel_float != nullptr) ||
        f.soa != soa) {
      std::fprintf(stderr, "format registry: the entry rows of %s do not match its columns\n", f.name.c_str());
      std::abort();
    }
  }
  return v;
}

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
