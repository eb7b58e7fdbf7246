// Kernel-language callers of a sample of every family, through
// texelkit_cl.h with the README's kernel flags. TK_PATH (call or linked)
// prefixes every kernel's name; the bodies are the same in both objects.
#include "texelkit/texelkit_cl.h"
#include "pipeline_kernels.h"

#define CAT2(a, b) a##_##b
#define CAT(a, b) CAT2(a, b)
#define KERNEL(name)                                                                                      \
  void CAT(TK_PATH, name)(const ImageDescriptor* image, read_only image2d_t ro, write_only image2d_t wo, \
                          read_write image2d_t rw, __global const uchar* base, __global const float4* in,  \
                          __global uchar* out)
#define ITEMS for (int i = 0; i < TK_PIPELINE_ITEMS; ++i)
#define COORD (in[TK_PIPELINE_COORDS + i])
#define COLOUR (in[TK_PIPELINE_COLOURS + i])
#define WORDS(k) (as_int4(in[TK_PIPELINE_WORDS + (i + (k)) % (2 * TK_PIPELINE_ITEMS)]))
// Results in order, each in as many 16-byte slots as it fills, stored byte
// by byte (no kernel-language built-ins: nothing but the library is linked).
#define PUT(v)                                                                                 \
  do {                                                                                         \
    __typeof__(v) put_ = (v);                                                                  \
    const uchar* bytes_ = (const uchar*)&put_;                                                 \
    for (int b_ = 0; b_ < (int)sizeof put_; ++b_) out[16 * o + b_] = bytes_[b_];               \
    o += ((int)sizeof put_ + 15) / 16;                                                         \
  } while (0)
#define PUT_INT(v) PUT((int4)((int)(v), 0, 0, 0))

// Every addressing mode, normalized and not, nearest and linear.
KERNEL(translate) {
  int o = 0;
  ITEMS {
    float4 c = COORD, u = COORD * 8.0f;
    PUT(trans_coord_float_NONE_TRUE_NEAREST(c, image));
    PUT(trans_coord_float_NONE_FALSE_NEAREST(u, image));
    PUT(trans_coord_float_CLAMP_TO_EDGE_TRUE_NEAREST(c, image));
    PUT(trans_coord_float_CLAMP_TO_EDGE_FALSE_NEAREST(u, image));
    PUT(trans_coord_float_REPEAT_TRUE_NEAREST(c, image));
    PUT(trans_coord_float_MIRRORED_REPEAT_TRUE_NEAREST(c, image));
    int4 t, t1;
    PUT(trans_coord_float_float_REPEAT_TRUE_NEAREST(c, image, &t));
    PUT(t);
    PUT(trans_coord_float_float_NONE_TRUE_LINEAR(c, image, &t, &t1));
    PUT(t); PUT(t1);
    PUT(trans_coord_float_float_NONE_FALSE_LINEAR(u, image, &t, &t1));
    PUT(t); PUT(t1);
    PUT(trans_coord_float_float_CLAMP_TO_EDGE_TRUE_LINEAR(c, image, &t, &t1));
    PUT(t); PUT(t1);
    PUT(trans_coord_float_float_CLAMP_TO_EDGE_FALSE_LINEAR(u, image, &t, &t1));
    PUT(t); PUT(t1);
    PUT(trans_coord_float_float_REPEAT_TRUE_LINEAR(c, image, &t, &t1));
    PUT(t); PUT(t1);
    PUT(trans_coord_float_float_MIRRORED_REPEAT_TRUE_LINEAR(c, image, &t, &t1));
    PUT(t); PUT(t1);
  }
}

// Nearest reads of several formats and colour classes, without border
// (coordinates clamped to the edge) and with it (coordinates around the image).
KERNEL(nearest) {
  int o = 0;
  ITEMS {
    int4 in_image = trans_coord_float_CLAMP_TO_EDGE_TRUE_NEAREST(COORD, image);
    int4 around = trans_coord_float_NONE_TRUE_NEAREST(COORD, image);
    PUT(read_sample_NEAREST_NO_CLAMP_RGBA_UNORM_INT8(in_image, image, base));
    PUT(read_sample_NEAREST_NO_CLAMP_RGBA_FLOAT(in_image, image, base));
    PUT(read_sample_NEAREST_NO_CLAMP_sRGBA_UNORM_INT8(in_image, image, base));
    PUT(read_sample_NEAREST_NO_CLAMP_RG_HALF_FLOAT(in_image, image, base));
    PUT(read_sample_NEAREST_NO_CLAMP_LUMINANCE_UNORM_INT16(in_image, image, base));
    PUT(read_sample_NEAREST_NO_CLAMP_RGBA_SIGNED_INT16(in_image, image, base));
    PUT(read_sample_NEAREST_NO_CLAMP_RGBA_UNSIGNED_INT32(in_image, image, base));
    PUT(read_sample_NEAREST_CLAMP_RGBA_UNORM_INT8(around, image, base));
    PUT(read_sample_NEAREST_CLAMP_R_FLOAT(around, image, base));
    PUT(read_sample_NEAREST_CLAMP_INTENSITY_HALF_FLOAT(around, image, base));
    PUT(read_sample_NEAREST_CLAMP_BGRA_UNORM_INT8(around, image, base));
    PUT(read_sample_NEAREST_CLAMP_DEPTH_FLOAT(around, image, base));
    PUT(read_sample_NEAREST_CLAMP_RGBA_SIGNED_INT8(around, image, base));
    PUT(read_sample_NEAREST_CLAMP_RG_UNSIGNED_INT16(around, image, base));
  }
}

// Linear reads in 1D, 2D and 3D, without border and with it.
KERNEL(linear) {
  int o = 0;
  ITEMS {
    int4 c0, c1, a0, a1;
    float4 w = trans_coord_float_float_CLAMP_TO_EDGE_TRUE_LINEAR(COORD, image, &c0, &c1);
    float4 v = trans_coord_float_float_NONE_TRUE_LINEAR(COORD, image, &a0, &a1);
    PUT(read_sample_LINEAR1D_NO_CLAMP_RGBA_UNORM_INT8(c0, c1, w, image, base));
    PUT(read_sample_LINEAR2D_NO_CLAMP_RGBA_UNORM_INT8(c0, c1, w, image, base));
    PUT(read_sample_LINEAR3D_NO_CLAMP_RGBA_UNORM_INT8(c0, c1, w, image, base));
    PUT(read_sample_LINEAR2D_NO_CLAMP_RGBA_FLOAT(c0, c1, w, image, base));
    PUT(read_sample_LINEAR3D_NO_CLAMP_R_HALF_FLOAT(c0, c1, w, image, base));
    PUT(read_sample_LINEAR2D_NO_CLAMP_LUMINANCE_UNORM_INT8(c0, c1, w, image, base));
    PUT(read_sample_LINEAR2D_NO_CLAMP_INTENSITY_FLOAT(c0, c1, w, image, base));
    PUT(read_sample_LINEAR1D_CLAMP_RGBA_UNORM_INT16(a0, a1, v, image, base));
    PUT(read_sample_LINEAR2D_CLAMP_RG_FLOAT(a0, a1, v, image, base));
    PUT(read_sample_LINEAR2D_CLAMP_sRGBA_UNORM_INT8(a0, a1, v, image, base));
    PUT(read_sample_LINEAR3D_CLAMP_RGBA_FLOAT(a0, a1, v, image, base));
  }
}

// The bounds test, the texel address and decoders on it.
KERNEL(bounds_decode) {
  int o = 0;
  ITEMS {
    int4 around = trans_coord_float_NONE_TRUE_NEAREST(COORD, image);
    int4 in_image = trans_coord_float_CLAMP_TO_EDGE_TRUE_NEAREST(COORD, image);
    PUT_INT(isOutOfBoundsInt(around, image));
    const void* texel = extract_pixel_pointer_quad(in_image, image, (void*)base);
    PUT_INT((__global const uchar*)texel - base);
    PUT(load_pixel_RGBA_UNORM_INT8(texel));
    PUT(load_pixel_RGBA_HALF_FLOAT(texel));
    PUT(load_pixel_RGBA_SNORM_INT16(texel));
    PUT(load_pixel_sBGRA_UNORM_INT8(texel));
    PUT(load_pixel_RG_SIGNED_INT32(texel));
    PUT((float4)(load_value_LUMINANCE_FLOAT(texel), load_value_INTENSITY_UNORM_INT16(texel), 0.0f, 0.0f));
  }
}

// Writes of several formats, three through the platform layer's conversions
// (SNORM and DEPTH_UNORM_INT16), each into its own 16-byte slot.
KERNEL(write) {
  int o = 0;
  ITEMS {
    float4 c = COLOUR;
    int4 w = WORDS(0);
    __global uchar* slot = out + 16 * (o++);
    write_sample_RGBA_UNORM_INT8(c, slot);
    write_sample_RGBA_HALF_FLOAT(c, slot + 4);
    slot = out + 16 * (o++);
    write_sample_RGBA_SNORM_INT16(c * 2.0f, slot);
    write_sample_DEPTH_UNORM_INT16(c, slot + 8);
    write_sample_RG_SNORM_INT8(c, slot + 10);
    write_sample_sRGBA_UNORM_INT8(c, slot + 12);
    write_sample_RGBA_FLOAT(c, out + 16 * (o++));
    slot = out + 16 * (o++);
    write_sample_RGBA_UNSIGNED_INT16(as_uint4(w), slot);
    write_sample_RGBA_SIGNED_INT8(w, slot + 8);
    write_sample_R_FLOAT(c, slot + 12);
  }
}

// The structure-of-arrays entries for a group of N work-items: bounds
// tests on all three image kinds, addresses, gathers, reads and writes.
#define L4(M) M(0), M(1), M(2), M(3)
#define L8(M) L4(M), M(4), M(5), M(6), M(7)
#define L16(M) L8(M), M(8), M(9), M(10), M(11), M(12), M(13), M(14), M(15)
#define SLOT(i) &s[i]
#define TEXEL(i) s[i]
#define OUT_TEXEL(i) (void*)(out + 16 * o + 4 * (i))
#define OUT_PAIR(i) (void*)(out + 16 * (o + n / 4) + 4 * (i))

#define SOA(N, L)                                                                                   \
  KERNEL(soa##N) {                                                                                  \
    const int n = N;                                                                                \
    int o = 0;                                                                                      \
    for (int g = 0; g < TK_PIPELINE_ITEMS; g += N) {                                                \
      int##N x, y;                                                                                  \
      for (int k = 0; k < N; ++k) {                                                                 \
        float4 c = in[TK_PIPELINE_COORDS + (g + k) % TK_PIPELINE_ITEMS];                            \
        x[k] = (int)(c.x * 9.0f + 9.0f) - 10; /* -1 .. 7 for c in [0, 1) */                          \
        y[k] = (int)(c.y * 7.0f + 7.0f) - 8;                                                         \
      }                                                                                             \
      int##N xc = x < 0 ? 0 : x > 6 ? 6 : x, yc = y < 0 ? 0 : y > 4 ? 4 : y;                      \
      int##N inside = soa##N##_isInsideBoundsInt(ro, x, y);                                         \
      PUT(inside);                                                                                  \
      PUT(soa##N##_isInsideBoundsInt(wo, x, y));                                                    \
      PUT(soa##N##_isInsideBoundsInt(rw, x, y));                                                    \
      __private void* s[N];                                                                         \
      soa##N##_extract_pixel_pointer_quad(rw, xc, yc, (__private void*)(void*)base, L(SLOT));       \
      soa##N##_extract_pixel_pointer_quad(ro, xc, yc, (__private void*)(void*)base, L(SLOT));       \
      uint##N offset;                                                                               \
      for (int k = 0; k < N; ++k) offset[k] = (uint)s[k] - (uint)base;                              \
      PUT(offset);                                                                                  \
      uint##N r, gr, b, a;                                                                          \
      soa##N##_load_pixel_RGBA_UNSIGNED_INT8(L(TEXEL), &r, &gr, &b, &a);                            \
      PUT(r); PUT(gr); PUT(b); PUT(a);                                                                       \
      soa##N##_load_pixel_RGBA_UNSIGNED_INT8_oob(inside, L(TEXEL), &r, &gr, &b, &a);               \
      PUT(r); PUT(gr); PUT(b); PUT(a);                                                                       \
      soa##N##_read_sample_NEAREST_CLAMP_RGBA_UNSIGNED_INT8(image, x, y, base, &r, &gr, &b, &a);    \
      PUT(r); PUT(gr); PUT(b); PUT(a);                                                                       \
      soa##N##_read_sample_NEAREST_CLAMP_RG_UNSIGNED_INT16(image, x, y, base, &r, &gr, &b, &a);     \
      PUT(r); PUT(gr); PUT(b); PUT(a);                                                                       \
      soa##N##_read_sample_NEAREST_NO_CLAMP_R_UNSIGNED_INT32(image, xc, yc, base, &r, &gr, &b, &a); \
      PUT(r); PUT(gr); PUT(b); PUT(a);                                                                       \
      soa##N##_write_sample_RGBA_UNSIGNED_INT8(L(OUT_TEXEL), r * 77u, r >> 3, gr, ~r);              \
      soa##N##_write_sample_RG_UNSIGNED_INT16(L(OUT_PAIR), r * 77u, r >> 3, gr, ~r);                \
      o += 2 * (N / 4);                                                                             \
    }                                                                                               \
  }
SOA(4, L4)
SOA(8, L8)
SOA(16, L16)

// Vector support routines of every kind: widening, narrowing, bit counts,
// mask expansion and selects.
KERNEL(vector_support) {
  int o = 0;
  ITEMS {
    int4 w0 = WORDS(0), w1 = WORDS(1), w2 = WORDS(2), w3 = WORDS(3);
    int8 w01 = (int8)(w0, w1);
    int16 w0123 = (int16)(w0, w1, w2, w3);
    PUT_INT(__ocl_zext_v1i8_v1i16((uint)w0.x));
    PUT(__ocl_sext_v8i8_v8i16(as_short8(w0)));
    PUT(__ocl_zext_v8i16_v8i32(as_short8(w1)));
    PUT(__ocl_sext_v16i8_v16i32(as_char16(w2)));
    PUT(__ocl_trunc_v16i32_v16i16(w0123));
    PUT(__ocl_zext_v4i8_v4i64(w3));
    PUT(__ocl_zext_v3i32_v3i64(w1));
    PUT(__ocl_helper_ctz_v4u8(w0));
    PUT(__ocl_helper_clz_v8u32(w01));
    PUT(__ocl_helper_ctz_v16u16(as_short16((int8)(w2, w3))));
    PUT(__ocl_select_v16i32(w0123, (int16)(w3, w2, w1, w0), (int16)(w1, w0, w3, w2)));
    ushort m0, m1, m2, m3;
    __ocl_expand_mask_4x16((uint)w2.y, &m0, &m1, &m2, &m3);
    PUT((ushort8)(m0, m1, m2, m3, 0, 0, 0, 0));
  }
}
