/* C99 callers of a sample of every family through texelkit.h, compiled with
 * the README's C flags and linked with texelkit.bc: no_entry_calls.sh checks
 * that every entry inlines into them, the SoA helpers that take an image
 * included. (Their results are the kernels' of pipeline_kernels.cl.) */
#include "texelkit/texelkit.h"

void c_translate_read(tk_float4 coord, const ImageDescriptor* image, const void* base, tk_float4* out) {
  tk_int4 c0, c1;
  tk_float4 w = trans_coord_float_float_MIRRORED_REPEAT_TRUE_LINEAR(coord, image, &c0, &c1);
  out[0] = read_sample_LINEAR3D_CLAMP_RGBA_FLOAT(c0, c1, w, image, base);
  out[1] = read_sample_NEAREST_CLAMP_sRGBA_UNORM_INT8(trans_coord_float_REPEAT_TRUE_NEAREST(coord, image), image, base);
  out[2] = load_pixel_RGBA_HALF_FLOAT(extract_pixel_pointer_quad(ProjectNearest(coord), image, (void*)base));
}

void c_write(tk_float4 colour, void* texel) {
  write_sample_RGBA_SNORM_INT16(colour, texel); /* through the platform layer */
  write_sample_RGBA_UNORM_INT8(colour, (unsigned char*)texel + 8);
}

void c_soa8(const ImageDescriptor* image, tk_int8 x, tk_int8 y, void* base, tk_uint8* out) {
  void* slot[8];
  tk_int8 inside = soa8_isInsideBoundsInt_ro(image, x, y);
  soa8_extract_pixel_pointer_quad_rw(image, x, y, base, &slot[0], &slot[1], &slot[2], &slot[3], &slot[4], &slot[5],
                                     &slot[6], &slot[7]);
  soa8_load_pixel_RGBA_UNSIGNED_INT8_oob(inside, slot[0], slot[1], slot[2], slot[3], slot[4], slot[5], slot[6],
                                         slot[7], out, out + 1, out + 2, out + 3);
  soa8_read_sample_NEAREST_CLAMP_RG_UNSIGNED_INT16(image, x, y, base, out + 4, out + 5, out + 6, out + 7);
  soa8_write_sample_RGBA_UNSIGNED_INT8(slot[0], slot[1], slot[2], slot[3], slot[4], slot[5], slot[6], slot[7], out[0],
                                       out[1], out[2], out[3]);
}

void c_soa16(const ImageDescriptor* image, tk_int16 x, tk_int16 y, void* base, tk_int16* out) {
  void* slot[16];
  out[0] = soa16_isInsideBoundsInt_wo(image, x, y);
  soa16_extract_pixel_pointer_quad_ro(image, x, y, base, &slot[0], &slot[1], &slot[2], &slot[3], &slot[4], &slot[5],
                                      &slot[6], &slot[7], &slot[8], &slot[9], &slot[10], &slot[11], &slot[12],
                                      &slot[13], &slot[14], &slot[15]);
  out[1] = __ocl_select_v16i32(x, y, out[0]);
}

tk_int8 c_vector_support(tk_int8 v) { return __ocl_helper_clz_v8u32(v); }
