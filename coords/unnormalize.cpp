// The exported Unnormalize entry.
#include "coords/coord_math.h"

#include "frame/export.h"
#include "frame/clean_exit.h"
#include "texelkit/texelkit.h"
#include "tk_entry_bodies.h"

// Scales all four lanes by sizeF without wrapping, flooring or clamping: x = 0.625 with sizeF.x =
// 4 gives 2.5, still a fractional position.
#define TK_TRANSLATE_unnormalize(NAME, ...)                        \
  TK_API float4 NAME(float4 coord, const ImageDescriptor* image) { \
    TK_CHECK(NAME, coord, image);                                  \
    TK_CLEAN_RETURN(tk::unnormalize(coord, image));                \
  }
TK_DEFINE_BODY(translate_nearest, unnormalize, TK_TRANSLATE_unnormalize)
