// load_pixel_<format>, load_value_<format> and luminance_post_process.
#include "codecs/decode.h"
#include "frame/clean_exit.h"
#include "frame/export.h"
#include "texelkit/texelkit.h"
#include "tk_entry_bodies.h"

// TK_CHECK must precede the decode, which dereferences texel at once and, for 16-byte texels, uses
// an aligned load that faults on a misaligned address.
#define TK_DECODE_pixel(NAME, O, T, CLS)                                                \
  TK_API CLS NAME(const void* texel) {                                               \
    TK_CHECK(NAME, texel);                                                           \
    TK_CLEAN_RETURN(tk::decode<tk::Order::O, tk::Type::T>(texel));                   \
  }
// Rows of this form need a single-channel order, or the static_assert in decode_value stops the
// build.
#define TK_DECODE_value(NAME, O, T, CLS)                                                \
  TK_API float NAME(const void* texel) {                                             \
    TK_CHECK(NAME, texel);                                                           \
    TK_CLEAN_RETURN(tk::decode_value<tk::Order::O, tk::Type::T>(texel));             \
  }
#define TK_DECODE_none(...)
// FORM is pasted into the macro name, so a row with form none defines no function.
#define TK_ROW_decode(NAME, O, T, CLS, N, FORM, ...) TK_DECODE_##FORM(NAME, O, T, CLS)
#include "tk_entry_rows.def"

// Lanes x, y and z pass through unchanged: (0.2, 0.4, 0.6, 0.3) gives (0.2, 0.4, 0.6, 1.0).
#define TK_DECODE_opaque_alpha(NAME, ...) \
  TK_API float4 NAME(float4 colour) {      \
    colour.w = 1.0f;                       \
    TK_CLEAN_RETURN(colour);               \
  }
TK_DEFINE_BODY(decode, opaque_alpha, TK_DECODE_opaque_alpha)
