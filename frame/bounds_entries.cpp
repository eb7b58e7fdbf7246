// The bounds test and texel address rule as exported entries.
#include "frame/bounds.h"
#include "frame/export.h"

TK_API uint32_t isOutOfBoundsInt(int4 coord, const ImageDescriptor* image) {
  return tk::out_of_bounds_mask(coord, image);
}

TK_API void* extract_pixel_pointer_quad(int4 coord, const ImageDescriptor* image, void* base) {
  return const_cast<unsigned char*>(tk::texel_address(coord, image, base));
}
