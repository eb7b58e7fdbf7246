/* A sample of entries called from C99 through texelkit.h. */
#include "texelkit/texelkit.h"

uint32_t tkc_out_of_bounds(tk_int4 coord, const ImageDescriptor* image) { return isOutOfBoundsInt(coord, image); }

/* The address is computed without a bounds test here, so coord must name a texel inside the image. */
tk_float4 tkc_load_rgba_unorm8(tk_int4 coord, const ImageDescriptor* image, void* base) {
  return load_pixel_RGBA_UNORM_INT8(extract_pixel_pointer_quad(coord, image, base));
}

tk_float4 tkc_undefined_float(tk_int4 coord, const ImageDescriptor* image, const void* base) {
  return read_sample_UNDEFINED_QUAD_FLOAT(coord, image, base);
}

/* x serves as both coordinates and the base is null. out must point to four consecutive vectors,
   one per result pointer. */
void tkc_soa8_undefined(const ImageDescriptor* image, tk_int8 x, tk_uint8* out) {
  soa8_read_sample_UNDEFINED_QUAD_INT(image, x, x, 0, out, out + 1, out + 2, out + 3);
}

uint32_t tkc_sampler(uint32_t value) { return __translate_sampler_initializer(value); }
