// Checks of texel pointers and of the texels a group of work-items reads.
#include <cstdint>

#include "checked/checks.h"
#include "checked/report.h"

namespace tk::checked {

void texel(const char* entry, const char* argument, const void* pointer, bool texel16, const int32_t* mask,
           int item) {
  // Any mask value is a valid call: a negative lane is loaded, a lane of 0
  // is never read, and a positive one is inactive but its pointer may be
  // read (its bytes discarded), so it must be readable as well.
  if (mask && mask[item] == 0) return;
  if (!pointer && mask && mask[item] > 0)
    fail(entry, "%s is a null pointer, and work-item %d inside 0x%08x is positive: its texel may be read", argument,
         item, uint32_t(mask[item]));
  if (texel16) aligned(entry, argument, pointer, 16);
  else present(entry, argument, pointer);
}

void group_texels(const char* entry, const Plan& plan, int n, const int32_t* x, const int32_t* y,
                  const ImageDescriptor* image, const void* base) {
  for (int i = 0; i < n; ++i) {
    int4 coord = {x[i], y[i], 0, 0};
    if (plan.texels == Texels::items) {
      // The scalar read with its bounds test (size and boundsMask), from pixels.
      texel_read(entry, "coord", coord, image, Source{image->pixels, "image pixels"}, plan.tested, plan.texel16, i);
      continue;
    }
    // The vector scheme's test covers x and y against maxCoord; a lane
    // outside reads nothing.
    bool loaded =
        !plan.tested || (x[i] >= 0 && x[i] <= image->maxCoord.x && y[i] >= 0 && y[i] <= image->maxCoord.y);
    if (!loaded) continue;
    present(entry, "base", base);
    if (!plan.tested) inside(entry, "coord", coord, image, i);
  }
}

}  // namespace tk::checked
