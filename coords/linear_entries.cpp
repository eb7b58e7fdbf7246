// trans_coord_float_float_<mode>_<normalized>_LINEAR and frac.
#include "coords/linear.h"
#include "frame/clean_exit.h"
#include "frame/export.h"
#include "texelkit/texelkit.h"
#include "tk_entry_bodies.h"

// The weights are the return value, while the lower and upper corners leave through out0 and out1;
// both must be 16-byte aligned for translate_linear's stores.
#define TK_TRANSLATE_corners(NAME, MODE, NORM)                                                                \
  TK_API float4 NAME(float4 coord, const ImageDescriptor* image, int4* out0, int4* out1) {                    \
    TK_CHECK(NAME, coord, image, out0, out1);                                                                  \
    TK_CLEAN_RETURN(tk::translate_linear<tk::Address::MODE, TK_NORMALIZED_##NORM>(coord, image, out0, out1)); \
  }
#define TK_TRANSLATE_none(...)
#define TK_ROW_translate_linear(NAME, O, T, CLS, N, FORM, FILTER, BORDER, MODE, NORM, ...) \
  TK_TRANSLATE_##FORM(NAME, MODE, NORM)
#include "tk_entry_rows.def"

// For finite x the result lies in [0, 1] with 1 included: -1e-9 minus its floor of -1 rounds to
// exactly 1.0.
#define TK_TRANSLATE_fraction(NAME, ...) \
  TK_API float4 NAME(float4 x) { TK_CLEAN_RETURN(tk::frac4(x)); }
TK_DEFINE_BODY(translate_linear, fraction, TK_TRANSLATE_fraction)
