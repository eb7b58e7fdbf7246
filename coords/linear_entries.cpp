// trans_coord_float_float_<mode>_<normalized>_LINEAR and frac.
#include "coords/linear.h"
#include "frame/clean_exit.h"
#include "frame/export.h"
#include "texelkit/texelkit.h"

#define TK_SAMPLER(MODE, NORM)                                                                          \
  TK_API float4 trans_coord_float_float_##MODE##_##NORM##_LINEAR(float4 coord, const ImageDescriptor* image, \
                                                                  int4* out0, int4* out1) {            \
    TK_CHECK(tk::checked::translation<tk::Address::MODE, TK_NORMALIZED_##NORM>(__func__, image, out0, out1)); \
    TK_CLEAN_RETURN(tk::translate_linear<tk::Address::MODE, TK_NORMALIZED_##NORM>(coord, image, out0, out1)); \
  }
#include "coords/samplers.def"

TK_API float4 frac(float4 x) { TK_CLEAN_RETURN(tk::frac4(x)); }
