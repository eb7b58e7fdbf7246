// The exported Unnormalize entry.
#include "coords/coord_math.h"

#include "frame/export.h"
#include "frame/clean_exit.h"
#include "texelkit/texelkit.h"

TK_API float4 Unnormalize(float4 coord, const ImageDescriptor* image) {
  TK_CHECK(Unnormalize, coord, image);
  TK_CLEAN_RETURN(tk::unnormalize(coord, image));
}
