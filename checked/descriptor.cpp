// Checks of the descriptor and of pointer alignment.
#include <cstdint>

#include "checked/checks.h"
#include "checked/report.h"

namespace tk::checked {

void aligned(const char* entry, const char* argument, const void* pointer, unsigned alignment) {
  if (uintptr_t(pointer) % alignment != 0)
    fail(entry, "%s %p not %u-byte aligned", argument, pointer, alignment);
}

void descriptor(const char* entry, const ImageDescriptor* image, unsigned reads) {
  if (!image) fail(entry, "image is a null pointer");
  aligned(entry, "image", image, 16);
  if (reads & kExtents) {
    // Lanes x, y and z; an axis of size 0 is one the image lacks, whose
    // other lanes the runtime may fill as it likes.
    for (int i = 0; i < 3; ++i) {
      int32_t size = image->size[i];
      if (size < 0) fail(entry, "image size.%c %d is negative", axis(i), size);
      if (size == 0) continue;
      if (image->maxCoord[i] != size - 1)
        fail(entry, "image maxCoord.%c %d is not size.%c - 1 (size.%c %d)", axis(i), image->maxCoord[i], axis(i),
             axis(i), size);
      if (!(image->sizeF[i] == float(size)))
        fail(entry, "image sizeF.%c %g is not size.%c (%d)", axis(i), double(image->sizeF[i]), axis(i), size);
    }
  }
  if (reads & kBoundsMask) {
    // A selected axis of size 0 (or less) makes every read return the
    // border colour: the image does not have that axis. Lane w is no axis;
    // what selecting it does is the runtime's choice.
    for (int i = 0; i < 3; ++i)
      if ((image->boundsMask >> (4 * i) & 0xF) && image->size[i] <= 0)
        fail(entry, "image boundsMask 0x%04x selects axis %c, which the image lacks (size.%c %d)",
             image->boundsMask & 0xFFFF, axis(i), axis(i), image->size[i]);
  }
}

}  // namespace tk::checked
