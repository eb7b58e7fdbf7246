/* texelkit-example: decodes a few texels of a small embedded image through
 * the library, the way a kernel's image read would address them. */
#include <stdio.h>
#include <string.h>

#include "texelkit/texelkit.h"

/* A 4x2 RGBA_UNORM_INT8 image: a red-to-blue ramp over a grey row. */
static const unsigned char kImage[2][4][4] = {
    {{255, 0, 0, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}, {0, 0, 255, 255}},
    {{32, 32, 32, 128}, {96, 96, 96, 128}, {160, 160, 160, 128}, {224, 224, 224, 128}},
};

int main(void) {
  static ImageDescriptor image;
  memset(&image, 0, sizeof image);
  image.size = (tk_int4){4, 2, 1, 1};
  image.maxCoord = (tk_int4){3, 1, 0, 0};
  image.pitch = (tk_int4){4, 16, 32, 0};
  image.sizeF = (tk_float4){4.0f, 2.0f, 1.0f, 1.0f};
  image.boundsMask = 0x00FF;
  image.pixels = kImage;

  printf("texelkit example: RGBA_UNORM_INT8 and sRGBA_UNORM_INT8 decoding of a 4x2 image\n");
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      tk_int4 coord = {x, y, 0, 0};
      if (isOutOfBoundsInt(coord, &image)) {
        printf("(%d,%d) outside the image\n", x, y);
        continue;
      }
      const void* texel = extract_pixel_pointer_quad(coord, &image, (void*)kImage);
      tk_float4 c = load_pixel_RGBA_UNORM_INT8(texel);
      tk_float4 s = load_pixel_sRGBA_UNORM_INT8(texel);
      printf("(%d,%d) unorm (%.4f, %.4f, %.4f, %.4f)  srgb (%.4f, %.4f, %.4f, %.4f)\n", x, y, c[0], c[1],
             c[2], c[3], s[0], s[1], s[2], s[3]);
    }
  }
  return 0;
}
