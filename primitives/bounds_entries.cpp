// The bounds test and texel address rule as exported entries.
#include "frame/bounds.h"
#include "frame/clean_exit.h"
#include "frame/export.h"

// The primitives define the test and the address rule for any field values
// (their rows' TK_DESCRIPTOR_ANY): they need only a readable descriptor.
TK_API uint32_t isOutOfBoundsInt(int4 coord, const ImageDescriptor* image) {
  TK_CHECK(isOutOfBoundsInt, coord, image);
  TK_CLEAN_RETURN(tk::out_of_bounds_mask(coord, image));
}

TK_API void* extract_pixel_pointer_quad(int4 coord, const ImageDescriptor* image, void* base) {
  TK_CHECK(extract_pixel_pointer_quad, coord, image, base);
  TK_CLEAN_RETURN(static_cast<void*>(const_cast<unsigned char*>(tk::texel_address(coord, image, base))));
}
