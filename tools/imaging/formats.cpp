/*
 * Builds the table of float-class formats by including two row lists under locally defined macros.
 * The first list adds a Format with null entries for each float-class row; the second stores
 * library functions in the slots of the format its rows name. The result is checked for gaps, then
 * kept for the life of the program behind float_formats(), which the name lookup and the name list
 * both go through.
 */
#include "imaging/formats.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tkimg {

namespace {

// Searches by index because the table holds only some formats, so an index is no position in it.
// An entry row for a format outside the table ends the process.
Format& format_of(std::vector<Format>& formats, int index) {
  for (Format& format : formats)
    if (format.index == index) return format;
  std::abort();
}

// The float-class formats of the table, in its order, with their entries
// from the entry rows.
std::vector<Format> float_class_rows() {
  std::vector<Format> formats;
#define TKIMG_FLOAT_CLASS_0(...)
#define TKIMG_FLOAT_CLASS_1(...) __VA_ARGS__
// LIN, 0 or 1, is pasted into a macro name: 1 keeps the push_back, 0 drops it. O = RGBA with T =
// UNORM_INT8 gives the name "RGBA_UNORM_INT8".
#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA) \
  TKIMG_FLOAT_CLASS_##LIN(formats.push_back({#O "_" #T, TEXELKIT_FORMAT_##O##_##T, BYTES, {}, {}, {}, {}, {}, {}});)
#include "texelkit/formats.def"
#undef TKIMG_FLOAT_CLASS_0
#undef TKIMG_FLOAT_CLASS_1

// Each row of a float-class format fills its slot; the others are left out.
#define TKIMG_FLOAT_float4(...) __VA_ARGS__
#define TKIMG_FLOAT_int4(...)
#define TKIMG_FLOAT_uint4(...)
#define TKIMG_FLOAT_none(...)
#define TKIMG_AT(O, T) format_of(formats, TEXELKIT_FORMAT_##O##_##T)
#define TKIMG_DECODE_pixel(NAME, O, T) TKIMG_AT(O, T).load = NAME;
#define TKIMG_DECODE_value(...)
#define TKIMG_DECODE_none(...)
#define TK_ROW_decode(NAME, O, T, CLS, N, FORM, ...) TKIMG_FLOAT_##CLS(TKIMG_DECODE_##FORM(NAME, O, T))
#define TKIMG_ENCODE_sample(NAME, O, T) TKIMG_AT(O, T).write = NAME;
#define TKIMG_ENCODE_none(...)
#define TK_ROW_encode(NAME, O, T, CLS, N, FORM, ...) TKIMG_FLOAT_##CLS(TKIMG_ENCODE_##FORM(NAME, O, T))
// Any BORDER other than CLAMP lands in the no-clamp slot; a later row for the same slot replaces
// an earlier one.
#define TK_ROW_read_nearest(NAME, O, T, CLS, N, FORM, FILTER, BORDER, ...) \
  TKIMG_FLOAT_##CLS((std::strcmp(#BORDER, "CLAMP") == 0 ? TKIMG_AT(O, T).nearest_clamp : TKIMG_AT(O, T).nearest_no_clamp) = NAME;)
#define TKIMG_LINEAR2D(NAME, O, T, BORDER) \
  (std::strcmp(#BORDER, "CLAMP") == 0 ? TKIMG_AT(O, T).linear2d_clamp : TKIMG_AT(O, T).linear2d_no_clamp) = NAME;
#define TKIMG_LINEAR_LINEAR2D(NAME, O, T, BORDER) TKIMG_LINEAR2D(NAME, O, T, BORDER)
#define TKIMG_LINEAR_LINEAR1D(...)
#define TKIMG_LINEAR_LINEAR3D(...)
#define TKIMG_LINEAR_none(...)
#define TK_ROW_read_linear(NAME, O, T, CLS, N, FORM, FILTER, BORDER, ...) TKIMG_LINEAR_##FILTER(NAME, O, T, BORDER)
#include "tk_entry_rows.def"
#undef TKIMG_FLOAT_float4
#undef TKIMG_FLOAT_int4
#undef TKIMG_FLOAT_uint4
#undef TKIMG_FLOAT_none
#undef TKIMG_AT
#undef TKIMG_DECODE_pixel
#undef TKIMG_DECODE_value
#undef TKIMG_DECODE_none
#undef TKIMG_ENCODE_sample
#undef TKIMG_ENCODE_none
#undef TKIMG_LINEAR2D
#undef TKIMG_LINEAR_LINEAR2D
#undef TKIMG_LINEAR_LINEAR1D
#undef TKIMG_LINEAR_LINEAR3D
#undef TKIMG_LINEAR_none
  // A slot that no row filled is still null here, and calling through it later would crash far
  // from the cause.
  for (const Format& f : formats)
    if (!f.write || !f.load || !f.nearest_clamp || !f.nearest_no_clamp || !f.linear2d_clamp || !f.linear2d_no_clamp) {
      std::fprintf(stderr, "texelkit: the entry rows of %s lack an entry\n", f.name);
      std::abort();
    }
  return formats;
}

}  // namespace

const std::vector<Format>& float_formats() {
  // Built on the first call and never changed after, so pointers from find_format stay valid.
  static const std::vector<Format> formats = float_class_rows();
  return formats;
}

const Format* find_format(const std::string& name) {
  for (const Format& format : float_formats())
    if (name == format.name) return &format;
  return nullptr;
}

std::string format_names() {
  std::string names;
  for (const Format& format : float_formats()) names += (names.empty() ? "" : ", ") + std::string(format.name);
  return names;
}

}  // namespace tkimg
