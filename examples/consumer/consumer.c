/* texelkit-consumer: fills a descriptor for a small RGBA_UNORM_INT8 image,
 * writes texels and reads them back through the library, and checks what it
 * reads. Exits 0 when every check holds.
 *
 * Reads and writes go through read_texel() and write_texel(); the nearest
 * read and write entries (read_sample_NEAREST_CLAMP_RGBA_UNORM_INT8,
 * write_sample_RGBA_UNORM_INT8) drop in there in place of the address,
 * bounds and decode steps spelled out below. */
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

/* Stores the bytes of one texel at coord (stand-in for write_sample_RGBA_UNORM_INT8). */
static void write_texel(const ImageDescriptor* image, tk_int4 coord, const unsigned char rgba[4]) {
  memcpy(extract_pixel_pointer_quad(coord, image, pixels), rgba, kTexel);
}

/* The CLAMP read of one texel (stand-in for read_sample_NEAREST_CLAMP_RGBA_UNORM_INT8). */
static tk_float4 read_texel(const ImageDescriptor* image, tk_int4 coord) {
  if (isOutOfBoundsInt(coord, image)) return BorderColorNoAlphaFloat;
  return load_pixel_RGBA_UNORM_INT8(extract_pixel_pointer_quad(coord, image, pixels));
}

static int same_float4(tk_float4 a, tk_float4 b) { return memcmp(&a, &b, sizeof a) == 0; }

int main(void) {
  static ImageDescriptor image;
  fill_descriptor(&image);

  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const unsigned char rgba[4] = {(unsigned char)(x * 85), (unsigned char)(y * 127), 0, 255};
      write_texel(&image, (tk_int4){x, y, 0, 0}, rgba);
    }

  const float k8 = f4Unorm8Dim[0]; /* the float nearest 1/255 */
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      tk_float4 want = {(float)(x * 85) * k8, (float)(y * 127) * k8, 0.0f, 1.0f};
      check(same_float4(read_texel(&image, (tk_int4){x, y, 0, 0}), want), "texel reads back as written");
    }

  check(same_float4(read_texel(&image, (tk_int4){kWidth, 0, 0, 0}), (tk_float4){0, 0, 0, 0}),
        "a texel right of the image reads as the border colour");
  check(isOutOfBoundsInt((tk_int4){-1, kHeight, 0, 0}, &image) == 0x00FF, "both lanes outside");
  check(same_float4(read_sample_UNDEFINED_QUAD_FLOAT((tk_int4){0, 0, 0, 0}, &image, pixels),
                    (tk_float4){0, 0, 0, 0}),
        "the UNDEFINED read returns zeros");

  printf("texelkit-consumer: %s\n", failures ? "FAILED" : "all checks passed");
  return failures != 0;
}
