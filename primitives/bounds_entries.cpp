// The bounds test and texel address rule as exported entries.
#include "frame/bounds.h"
#include "frame/clean_exit.h"
#include "frame/export.h"
#include "tk_entry_bodies.h"

// The primitives define the test and the address rule for any field values
// (their rows' TK_DESCRIPTOR_ANY): they need only a readable descriptor.
#define TK_BOUNDS_out_of_bounds(NAME, ...)                         \
  TK_API uint32_t NAME(int4 coord, const ImageDescriptor* image) { \
    TK_CHECK(NAME, coord, image);                                  \
    TK_CLEAN_RETURN(tk::out_of_bounds_mask(coord, image));         \
  }
TK_DEFINE_BODY(bounds, out_of_bounds, TK_BOUNDS_out_of_bounds)

#define TK_BOUNDS_texel_address(NAME, ...)                                                                  \
  TK_API void* NAME(int4 coord, const ImageDescriptor* image, void* base) {                                 \
    TK_CHECK(NAME, coord, image, base);                                                                     \
    TK_CLEAN_RETURN(static_cast<void*>(const_cast<unsigned char*>(tk::texel_address(coord, image, base)))); \
  }
TK_DEFINE_BODY(bounds, texel_address, TK_BOUNDS_texel_address)
