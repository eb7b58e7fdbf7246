// trans_coord_float_<mode>_<normalized>_NEAREST and their
// trans_coord_float_float_*_NEAREST twins, which store the same coordinate
// and return zero weights; ProjectNearest and ProjectToEdgeInt.
#include "coords/nearest.h"

#include "frame/export.h"
#include "frame/clean_exit.h"
#include "texelkit/texelkit.h"
#include "tk_entry_bodies.h"

// MODE picks the Nearest specialization and NORM becomes a compile-time bool. A REPEAT or
// MIRRORED_REPEAT row must say TRUE, or the static_assert stops the build. With CLAMP_TO_EDGE,
// TRUE, sizeF.x = 4 and x = 0.625, the scaled 2.5 floors to texel 2.
#define TK_TRANSLATE_returned(NAME, MODE, NORM)                                                            \
  TK_API int4 NAME(float4 coord, const ImageDescriptor* image) {                                            \
    TK_CHECK(NAME, coord, image);                                                                           \
    TK_CLEAN_RETURN(tk::Nearest<tk::Address::MODE>::translate<TK_NORMALIZED_##NORM>(coord, image));         \
  }
// The same calculation as the returned form, stored through out. Nearest selects a single texel,
// so there is no second corner to write and no fraction to report.
#define TK_TRANSLATE_stored(NAME, MODE, NORM)                                                              \
  TK_API float4 NAME(float4 coord, const ImageDescriptor* image, int4* out) {                               \
    TK_CHECK(NAME, coord, image, out);                                                                      \
    *out = tk::Nearest<tk::Address::MODE>::translate<TK_NORMALIZED_##NORM>(coord, image);                   \
    TK_CLEAN_RETURN(float4{0.0f, 0.0f, 0.0f, 0.0f});                                                        \
  }
#define TK_TRANSLATE_none(...)
#define TK_ROW_translate_nearest(NAME, O, T, CLS, N, FORM, FILTER, BORDER, MODE, NORM, ...) \
  TK_TRANSLATE_##FORM(NAME, MODE, NORM)
#include "tk_entry_rows.def"

// Flooring before the integer conversion matters below zero: -0.5 becomes -1, where truncation
// alone would give 0 and land on the first texel.
#define TK_TRANSLATE_project_nearest(NAME, ...) \
  TK_API int4 NAME(float4 coord) { TK_CLEAN_RETURN(tk::project_nearest(coord)); }
TK_DEFINE_BODY(translate_nearest, project_nearest, TK_TRANSLATE_project_nearest)

#define TK_TRANSLATE_project_to_edge(NAME, ...)                \
  TK_API int4 NAME(int4 coord, const ImageDescriptor* image) { \
    TK_CHECK(NAME, coord, image);                              \
    TK_CLEAN_RETURN(tk::project_to_edge(coord, image));        \
  }
TK_DEFINE_BODY(translate_nearest, project_to_edge, TK_TRANSLATE_project_to_edge)
