// Blends of corner colours the caller has already fetched, with the
// arithmetic of the linear reads.
#include "frame/export.h"
#include "frame/clean_exit.h"
#include "sampling/linear.h"
#include "texelkit/texelkit.h"
#include "tk_entry_bodies.h"

// Passes corner colours and weights straight to the inline blends of sampling/linear.h, reading no
// descriptor or texel memory. The 2D and 3D bodies list the colours by corner digits, x in bit 0,
// so t10 sits at index 1. That index also selects the weight, so the order must stay. Lanes 0, 1
// and 2 of weights belong to x, y and z.
#define TK_BLEND_1d(NAME, ...)                                   \
  TK_API float4 NAME(float4 t0, float4 t1, float4 weights) {     \
    TK_CLEAN_RETURN(tk::blend_lower_first(t0, t1, weights));     \
  }
// Of the two products only t0's is rounded on its own, so swapping the operands can change the
// last bit. With weights.x = 0.25, t0 = 8 and t1 = 4: 0.75 * 8 = 6, then 0.25 * 4 + 6 = 7.
TK_DEFINE_BODY(read_linear, blend_1d, TK_BLEND_1d)

#define TK_BLEND_2d(NAME, ...)                                                          \
  TK_API float4 NAME(float4 t00, float4 t10, float4 t01, float4 t11, float4 weights) { \
    TK_CLEAN_RETURN(tk::blend_colours<2>({t00, t10, t01, t11}, weights));             \
  }
TK_DEFINE_BODY(read_linear, blend_2d, TK_BLEND_2d)

#define TK_BLEND_single_channel(NAME, ...)                                    \
  TK_API float4 NAME(float4 corners, float4 weights) {                        \
    TK_CLEAN_RETURN(tk::single_channel_blend(corners, weights, tk::splat_one())); \
  }
TK_DEFINE_BODY(read_linear, blend_single_channel, TK_BLEND_single_channel)

#define TK_BLEND_3d(NAME, ...)                                                                                  \
  TK_API float4 NAME(float4 t000, float4 t100, float4 t010, float4 t110, float4 t001, float4 t101, float4 t011, \
                     float4 t111, float4 weights) {                                                             \
    TK_CLEAN_RETURN(tk::blend_colours<3>({t000, t100, t010, t110, t001, t101, t011, t111}, weights));          \
  }
TK_DEFINE_BODY(read_linear, blend_3d, TK_BLEND_3d)
