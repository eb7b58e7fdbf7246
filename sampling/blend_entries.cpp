// Blends of corner colours the caller has already fetched, with the
// arithmetic of the linear reads.
#include "frame/export.h"
#include "frame/clean_exit.h"
#include "sampling/linear.h"
#include "texelkit/texelkit.h"

TK_API float4 SampleImage1DFloat(float4 t0, float4 t1, float4 weights) {
  TK_CLEAN_RETURN(tk::blend_lower_first(t0, t1, weights));
}

TK_API float4 SampleImage2DFloat(float4 t00, float4 t10, float4 t01, float4 t11, float4 weights) {
  TK_CLEAN_RETURN(tk::blend_colours<2>({t00, t10, t01, t11}, weights));
}

TK_API float4 SampleImage2DFloatCh1(float4 corners, float4 weights) {
  TK_CLEAN_RETURN(tk::single_channel_blend(corners, weights, tk::splat_one()));
}

TK_API float4 SampleImage3DFloat(float4 t000, float4 t100, float4 t010, float4 t110, float4 t001, float4 t101,
                                 float4 t011, float4 t111, float4 weights) {
  TK_CLEAN_RETURN(tk::blend_colours<3>({t000, t100, t010, t110, t001, t101, t011, t111}, weights));
}
