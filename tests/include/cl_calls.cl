/* The same sample of entries called from OpenCL C through texelkit_cl.h. */
#include "texelkit/texelkit_cl.h"

uint tkcl_out_of_bounds(int4 coord, const ImageDescriptor* image) { return isOutOfBoundsInt(coord, image); }

float4 tkcl_load_rgba_unorm8(int4 coord, const ImageDescriptor* image, void* base) {
  return load_pixel_RGBA_UNORM_INT8(extract_pixel_pointer_quad(coord, image, base));
}

float4 tkcl_undefined_float(int4 coord, const ImageDescriptor* image, const void* base) {
  return read_sample_UNDEFINED_QUAD_FLOAT(coord, image, base);
}

void tkcl_soa8_undefined(const ImageDescriptor* image, int8 x, uint8* out) {
  soa8_read_sample_UNDEFINED_QUAD_INT(image, x, x, 0, out, out + 1, out + 2, out + 3);
}

uint tkcl_sampler(uint value) { return __translate_sampler_initializer(value); }
