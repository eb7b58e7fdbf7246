/* kernel-host: the runtime's side of examples/consumer/kernel.cl. Fills the
 * descriptor of a 4x4 RGBA_UNORM_INT8 image as docs/sampler-map.md says for
 * a 2D image, calls the kernel's two functions and checks what they return.
 * Exits 0 when every check holds. */
#include <stdio.h>
#include <string.h>

#include "texelkit/texelkit.h"

/* The kernel's functions; an image2d_t is the descriptor's address. */
tk_float4 sample_border_linear(const ImageDescriptor* image, const void* pixels, tk_float4 coord);
void texel_offsets(const ImageDescriptor* image, void* pixels, tk_int4 x, tk_int4 y, int* out);

enum { kSide = 4, kTexel = 4 };
static unsigned char pixels[kSide][kSide][kTexel];

static int same(tk_float4 a, tk_float4 b) { return memcmp(&a, &b, sizeof a) == 0; }

int main(void) {
  static ImageDescriptor image;
  image.pixels = pixels;
  image.size = (tk_int4){kSide, kSide, 1, 1};
  image.maxCoord = (tk_int4){kSide - 1, kSide - 1, 0, 0};
  image.sizeF = (tk_float4){kSide, kSide, 1.0f, 1.0f};
  image.pitch = (tk_int4){kTexel, kSide * kTexel, 0, 0};
  image.boundsMask = 0x00FF;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      unsigned char texel[kTexel] = {(unsigned char)(60 * x), (unsigned char)(60 * y), 200, 255};
      memcpy(pixels[y][x], texel, kTexel);
    }

  int failures = 0;
  /* At a texel's centre the weights are 0: the colour of that texel. */
  tk_float4 centre = sample_border_linear(&image, pixels, (tk_float4){1.5f / kSide, 2.5f / kSide, 0.0f, 0.0f});
  if (!same(centre, load_pixel_RGBA_UNORM_INT8(pixels[2][1]))) {
    printf("FAILED: the centre of texel (1, 2) reads as that texel\n");
    ++failures;
  }
  /* Far outside the image every corner is the border colour, (0, 0, 0, 0). */
  if (!same(sample_border_linear(&image, pixels, (tk_float4){-1.0f, -1.0f, 0.0f, 0.0f}), (tk_float4){0, 0, 0, 0})) {
    printf("FAILED: outside the image reads as the border colour\n");
    ++failures;
  }
  int offsets[4];
  texel_offsets(&image, pixels, (tk_int4){0, 1, 2, 3}, (tk_int4){3, 2, 1, 0}, offsets);
  for (int i = 0; i < 4; ++i)
    if (offsets[i] != i * kTexel + (3 - i) * kSide * kTexel) {
      printf("FAILED: work-item %d's texel address\n", i);
      ++failures;
    }
  printf("kernel-host: %s\n", failures ? "FAILED" : "all checks passed");
  return failures != 0;
}
