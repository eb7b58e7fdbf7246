// Unnormalize(coord, image) = coord * sizeF, one rounded multiplication per lane.
#include "coords/unnormalize.h"

#include "frame/export.h"
#include "texelkit/texelkit.h"

extern "C" float4 tk_Unnormalize(float4 coord, const ImageDescriptor* image) {
  return coord * image->sizeF;
}

TK_API float4 Unnormalize(float4 coord, const ImageDescriptor* image) __attribute__((alias("tk_Unnormalize")));
