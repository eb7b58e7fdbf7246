// Checks of the coordinates of the texels a read loads, and of the
// addresses of 16-byte texels.
#include <cstdint>
#include <cstdio>

#include "checked/checks.h"
#include "checked/report.h"
#include "frame/bounds.h"
#include "sampling/linear.h"

namespace tk::checked {

void inside(const char* entry, const char* argument, int4 coord, const ImageDescriptor* image, int item) {
  for (int i = 0; i < 3; ++i) {
    // An axis whose pitch or coordinate is 0 adds nothing to the address:
    // the lanes of axes the image lacks may hold anything when pitch is 0.
    if (image->pitch[i] == 0 || coord[i] == 0) continue;
    if (coord[i] >= 0 && coord[i] < image->size[i]) continue;
    // On an axis of size 0 or 1, the likely cause is an axis the image lacks
    // whose pitch lane was left nonzero.
    char hint[96] = "";
    if (i > 0 && image->size[i] <= 1)
      snprintf(hint, sizeof hint, "; if the image lacks axis %c, pitch.%c must be 0 (it is %d)", axis(i), axis(i),
               image->pitch[i]);
    fail(entry, "%s (%d,%d,%d,%d) outside the image (maxCoord %d,%d,%d) on axis %c%s", Label(argument, item).text,
         coord.x, coord.y, coord.z, coord.w, image->maxCoord.x, image->maxCoord.y, image->maxCoord.z, axis(i), hint);
  }
}

void texel_read(const char* entry, const char* argument, int4 coord, const ImageDescriptor* image, Source base,
                bool tested, bool texel16, int item) {
  // Where the bounds test finds coord outside, the border colour is taken
  // and nothing is read; otherwise the axes boundsMask does not select must
  // hold coord as well.
  if (tested && is_out_of_bounds(coord, image)) return;
  present(entry, base.name, base.base);
  inside(entry, argument, coord, image, item);
  if (!texel16) return;
  uint32_t address = uint32_t(uintptr_t(texel_address(coord, image, base.base)));
  if (address % 16 != 0)
    fail(entry, "%s (%d,%d,%d,%d) addresses texel 0x%08x, not 16-byte aligned", Label(argument, item).text,
         coord.x, coord.y, coord.z, coord.w, address);
}

void linear_corners(const char* entry, int dim, bool tested, bool texel16, int4 coord0, int4 coord1,
                    const ImageDescriptor* image, const void* base) {
  // Every lane x, y, z of both corner arguments enters the address of some
  // corner (the all-lower and all-upper corners are coord0 and coord1 whole).
  if (!tested) {
    inside(entry, "coord0", coord0, image);
    inside(entry, "coord1", coord1, image);
  }
  for (int d = 0; d < 1 << dim; ++d) {
    int4 corner = corner_coordinate(dim, d, coord0, coord1);
    char name[16] = "corner T";
    for (int i = 0; i < dim; ++i) name[8 + i] = d >> i & 1 ? '1' : '0';
    texel_read(entry, name, corner, image, Source{base, "base"}, tested, texel16);
  }
}

}  // namespace tk::checked
