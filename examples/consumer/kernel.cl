/* Two image accesses of a kernel, written the way the device compiler emits
 * them: calls of the library's entries through texelkit/texelkit_cl.h.
 * kernel_host.c calls them with a descriptor, as the runtime does. */
#include "texelkit/texelkit_cl.h"

/* read_imagef(image, CLK_ADDRESS_CLAMP | CLK_FILTER_LINEAR |
 * CLK_NORMALIZED_COORDS_TRUE, coord) on a 2D RGBA_UNORM_INT8 image: the
 * NONE linear translation, then the bounds-testing (CLAMP) linear read
 * (docs/sampler-map.md). The kernel's __global pointer converts to the
 * generic base parameter. */
float4 sample_border_linear(const ImageDescriptor* image, __global const uchar* pixels, float4 coord) {
  int4 lower, upper;
  float4 weights = trans_coord_float_float_NONE_TRUE_LINEAR(coord, image, &lower, &upper);
  return read_sample_LINEAR2D_CLAMP_RGBA_UNORM_INT8(lower, upper, weights, image, pixels);
}

/* The texel addresses of four work-items. The mangled group helper takes a
 * __private base: the __global pointer gets there through the generic
 * address space. out receives each address as a byte offset from pixels. */
void texel_offsets(read_only image2d_t image, __global uchar* pixels, int4 x, int4 y, __global int* out) {
  __private void* address[4];
  soa4_extract_pixel_pointer_quad(image, x, y, (__private void*)(__generic void*)pixels, &address[0], &address[1],
                                  &address[2], &address[3]);
  for (int i = 0; i < 4; ++i) out[i] = (int)((__global uchar*)(__generic void*)address[i] - pixels);
}
