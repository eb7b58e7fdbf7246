// trans_coord_float_float_<mode>_<normalized>_LINEAR and frac.
#include "coords/linear.h"
#include "frame/export.h"
#include "texelkit/texelkit.h"

#define TK_LINEAR_TRANSLATION(MODE, NORMALIZED, IS_NORMALIZED)                                       \
  TK_API float4 trans_coord_float_float_##MODE##_##NORMALIZED##_LINEAR(float4 coord, const ImageDescriptor* image, \
                                                                        int4* out0, int4* out1) {    \
    return tk::translate_linear<tk::Address::MODE, IS_NORMALIZED>(coord, image, out0, out1);         \
  }

TK_LINEAR_TRANSLATION(NONE, FALSE, false)
TK_LINEAR_TRANSLATION(CLAMP_TO_EDGE, FALSE, false)
TK_LINEAR_TRANSLATION(NONE, TRUE, true)
TK_LINEAR_TRANSLATION(CLAMP_TO_EDGE, TRUE, true)
TK_LINEAR_TRANSLATION(REPEAT, TRUE, true)
TK_LINEAR_TRANSLATION(MIRRORED_REPEAT, TRUE, true)

TK_API float4 frac(float4 x) { return tk::frac4(x); }
