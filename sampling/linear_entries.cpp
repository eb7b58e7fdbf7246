// read_sample_LINEAR{1D,2D,3D}_{CLAMP,NO_CLAMP}_<format> for every format
// whose LINEAR column is 1.
#include "frame/export.h"
#include "frame/clean_exit.h"
#include "sampling/linear.h"
#include "texelkit/texelkit.h"

#define TK_LINEAR_READ(FILTER, DIM, BORDER, CLAMP, O, T)                                                   \
  TK_API float4 read_sample_##FILTER##_##BORDER##_##O##_##T(int4 coord0, int4 coord1, float4 weights,       \
                                                           const ImageDescriptor* image, const void* base) { \
    TK_CHECK(tk::checked::linear_read<DIM, tk::Order::O, tk::Type::T, CLAMP>(__func__, coord0, coord1, image,  \
                                                                            base));                          \
    TK_CLEAN_RETURN(tk::read_linear<DIM, CLAMP, tk::Order::O, tk::Type::T>(coord0, coord1, weights, image, base)); \
  }

#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA)      \
  TK_WHEN(LIN, TK_LINEAR_READ(LINEAR1D, 1, CLAMP, true, O, T)    \
               TK_LINEAR_READ(LINEAR1D, 1, NO_CLAMP, false, O, T) \
               TK_LINEAR_READ(LINEAR2D, 2, CLAMP, true, O, T)    \
               TK_LINEAR_READ(LINEAR2D, 2, NO_CLAMP, false, O, T) \
               TK_LINEAR_READ(LINEAR3D, 3, CLAMP, true, O, T)    \
               TK_LINEAR_READ(LINEAR3D, 3, NO_CLAMP, false, O, T))
#include "texelkit/formats.def"
