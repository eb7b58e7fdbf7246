// write_sample_<format> and cvt_to_norm.
#include "codecs/encode.h"
#include "frame/clean_exit.h"
#include "frame/export.h"
#include "texelkit/texelkit.h"
#include "tk_entry_bodies.h"

// Order and type are template arguments, so each generated entry is bound to one format at compile
// time. The encoded colour goes straight to texel and nothing is returned.
#define TK_ENCODE_sample(NAME, O, T, CLS)                                          \
  TK_API void NAME(CLS colour, void* texel) {                                        \
    TK_CHECK(NAME, colour, texel);                                                   \
    tk::encode<tk::Order::O, tk::Type::T>(colour, texel);                            \
    TK_CLEAN_RETURN();                                                               \
  }
#define TK_ENCODE_none(...)
// FORM is pasted onto TK_ENCODE_, so a row marked sample defines a function and one marked none
// expands to nothing.
#define TK_ROW_encode(NAME, O, T, CLS, N, FORM, ...) TK_ENCODE_##FORM(NAME, O, T, CLS)
#include "tk_entry_rows.def"

#define TK_ENCODE_norm_convert(NAME, ...)                        \
  TK_API int4 NAME(float4 value, float4 scale, float4 low) {     \
    TK_CLEAN_RETURN(tk::cvt_to_norm(value, scale, low));         \
  }
TK_DEFINE_BODY(encode, norm_convert, TK_ENCODE_norm_convert)
