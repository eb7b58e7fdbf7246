/* From every image type and access qualifier to its descriptor through
 * texelkit_cl.h, and entries called on one. Compiled twice: as it is, and
 * (cl_images_spaces.cl) with the kernel flags' address-space map. */
#include "texelkit/texelkit_cl.h"

#ifndef TKCL_NAME
#define TKCL_NAME(name) tkcl_plain_##name
#endif

#define TKCL_DESCRIPTOR(type, access) \
  const ImageDescriptor* TKCL_NAME(type##_##access)(access type image) { return texelkit_image_descriptor(image); }
#define TKCL_ACCESSES(type) TKCL_DESCRIPTOR(type, read_only) TKCL_DESCRIPTOR(type, write_only) TKCL_DESCRIPTOR(type, read_write)
TKCL_ACCESSES(image1d_t)
TKCL_ACCESSES(image1d_buffer_t)
TKCL_ACCESSES(image1d_array_t)
TKCL_ACCESSES(image2d_t)
TKCL_ACCESSES(image2d_array_t)
TKCL_ACCESSES(image3d_t)
TKCL_ACCESSES(image2d_depth_t)
TKCL_ACCESSES(image2d_array_depth_t)

float4 TKCL_NAME(read_image2d)(read_only image2d_t image, int4 coord, const void* base) {
  return read_sample_NEAREST_CLAMP_RGBA_UNORM_INT8(coord, texelkit_image_descriptor(image), base);
}
uint TKCL_NAME(bounds_image3d)(read_write image3d_t image, int4 coord) {
  return isOutOfBoundsInt(coord, texelkit_image_descriptor(image));
}
