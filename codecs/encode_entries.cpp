// write_sample_<format> and cvt_to_norm.
#include "codecs/encode.h"
#include "frame/clean_exit.h"
#include "frame/export.h"
#include "texelkit/texelkit.h"

#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA)                \
  TK_API void write_sample_##O##_##T(CLS colour, void* texel) {          \
    TK_CHECK(tk::checked::texel_access<tk::Order::O, tk::Type::T>(__func__, texel)); \
    tk::encode<tk::Order::O, tk::Type::T>(colour, texel);                \
    TK_CLEAN_RETURN();                                                   \
  }
#include "texelkit/formats.def"

TK_API int4 cvt_to_norm(float4 value, float4 scale, float4 low) {
  TK_CLEAN_RETURN(tk::cvt_to_norm(value, scale, low));
}
