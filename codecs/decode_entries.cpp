// load_pixel_<format>, load_value_<format> and luminance_post_process.
#include "codecs/decode.h"
#include "frame/clean_exit.h"
#include "frame/export.h"
#include "texelkit/texelkit.h"

#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA)                               \
  TK_API CLS load_pixel_##O##_##T(const void* texel) {                                 \
    TK_CHECK(tk::checked::texel_access<tk::Order::O, tk::Type::T>(__func__, texel));     \
    TK_CLEAN_RETURN(tk::decode<tk::Order::O, tk::Type::T>(texel));                      \
  }                                                                                     \
  TK_WHEN(VAL, TK_API float load_value_##O##_##T(const void* texel) {                   \
    TK_CHECK(tk::checked::texel_access<tk::Order::O, tk::Type::T>(__func__, texel));     \
    TK_CLEAN_RETURN(tk::decode_value<tk::Order::O, tk::Type::T>(texel));                \
  })
#include "texelkit/formats.def"

TK_API float4 luminance_post_process(float4 colour) {
  colour.w = 1.0f;
  TK_CLEAN_RETURN(colour);
}
