/* texelkit-consumer: fills a descriptor for a small RGBA_UNORM_INT8 image,
 * writes texels and reads them back through the library, and checks what it
 * reads. Exits 0 when every check holds.
 *
 * It uses the library the way a kernel does: a normalized float coordinate
 * is translated to a texel coordinate, the texel address comes from the
 * address rule, writes encode a colour, reads test bounds and decode. */
#include <stdio.h>
#include <string.h>

#include "texelkit/texelkit.h"

enum { kWidth = 4, kHeight = 3, kTexel = 4 };

static unsigned char pixels[kHeight][kWidth][kTexel];
static int failures;

static void check(int ok, const char* what) {
  if (!ok) {
    printf("FAILED: %s\n", what);
    ++failures;
  }
}

static void fill_descriptor(ImageDescriptor* image) {
  memset(image, 0, sizeof *image);
  image->pixels = pixels;
  image->size = (tk_int4){kWidth, kHeight, 1, 1};
  image->maxCoord = (tk_int4){kWidth - 1, kHeight - 1, 0, 0};
  image->pitch = (tk_int4){kTexel, kWidth * kTexel, kHeight * kWidth * kTexel, 0};
  image->sizeF = (tk_float4){(float)kWidth, (float)kHeight, 1.0f, 1.0f};
  image->boundsMask = 0x00FF; /* a 2D image: test x and y */
}

/* An image write: address of the texel, then the format's encoder. */
static void write_texel(const ImageDescriptor* image, tk_int4 coord, tk_float4 colour) {
  write_sample_RGBA_UNORM_INT8(colour, extract_pixel_pointer_quad(coord, image, pixels));
}

/* A nearest read with the bounds test: border colour outside the image. */
static tk_float4 read_texel(const ImageDescriptor* image, tk_int4 coord) {
  return read_sample_NEAREST_CLAMP_RGBA_UNORM_INT8(coord, image, pixels);
}

static int same_float4(tk_float4 a, tk_float4 b) { return memcmp(&a, &b, sizeof a) == 0; }

int main(void) {
  static ImageDescriptor image;
  fill_descriptor(&image);

  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const tk_float4 colour = {(float)x / 3.0f, (float)y * 0.5f, -1.0f, 2.0f}; /* 0.5 * 255 ties to 128; b, a clamp */
      write_texel(&image, (tk_int4){x, y, 0, 0}, colour);
    }

  const float k8 = f4Unorm8Dim[0]; /* the float nearest 1/255 */
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      tk_float4 want = {(float)(x * 85) * k8, (float)(y == 0 ? 0 : y == 1 ? 128 : 255) * k8, 0.0f, 1.0f};
      check(same_float4(read_texel(&image, (tk_int4){x, y, 0, 0}), want), "texel reads back as written");
      check(pixels[y][x][3] == 255 && pixels[y][x][2] == 0, "out-of-range channels clamp");
    }

  /* Normalized coordinate at the centre of texel (2, 1), translated as a
   * CLAMP_TO_EDGE nearest sampler does. */
  tk_int4 texel = trans_coord_float_CLAMP_TO_EDGE_TRUE_NEAREST((tk_float4){2.5f / kWidth, 1.5f / kHeight, 0, 0}, &image);
  check(texel[0] == 2 && texel[1] == 1, "translation finds texel (2, 1)");

  check(same_float4(read_texel(&image, (tk_int4){kWidth, 0, 0, 0}), (tk_float4){0, 0, 0, 0}),
        "a texel right of the image reads as the border colour");
  check(isOutOfBoundsInt((tk_int4){-1, kHeight, 0, 0}, &image) == 0x00FF, "both lanes outside");
  check(same_float4(read_sample_UNDEFINED_QUAD_FLOAT((tk_int4){0, 0, 0, 0}, &image, pixels),
                    (tk_float4){0, 0, 0, 0}),
        "the UNDEFINED read returns zeros");

  printf("texelkit-consumer: %s\n", failures ? "FAILED" : "all checks passed");
  return failures != 0;
}
