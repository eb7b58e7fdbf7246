// Checks of the descriptor and of pointers.
#include <cstdint>

#include "checked/checks.h"
#include "checked/report.h"

namespace tk::checked {

void present(const char* entry, const char* argument, const void* pointer) {
  if (!pointer) fail(entry, "%s is a null pointer", argument);
}

void aligned(const char* entry, const char* argument, const void* pointer, unsigned alignment) {
  present(entry, argument, pointer);
  if (uintptr_t(pointer) % alignment != 0)
    fail(entry, "%s %p not %u-byte aligned", argument, pointer, alignment);
}

namespace {

// Lane i of the extent fields the entry reads says the axis has no texels.
bool lacks_axis(const ImageDescriptor* image, unsigned reads, int i) {
  return ((reads & kMaxCoord) && image->maxCoord[i] == -1) || ((reads & kSize) && image->size[i] == 0) ||
         ((reads & kSizeF) && image->sizeF[i] == 0.0f);
}

}  // namespace

void descriptor(const char* entry, const ImageDescriptor* image, unsigned reads) {
  aligned(entry, "image", image, 16);
  // Agreement of two extent fields, on the axes x, y and z the image has.
  for (int i = 0; i < 3; ++i) {
    if (lacks_axis(image, reads, i)) continue;
    char a = axis(i);
    if ((reads & kMaxCoord) && (reads & kSizeF) && !(image->sizeF[i] == float(int64_t(image->maxCoord[i]) + 1)))
      fail(entry, "image maxCoord.%c %d is not sizeF.%c - 1 (sizeF.%c %g)", a, image->maxCoord[i], a, a,
           double(image->sizeF[i]));
    if ((reads & kSize) && (reads & kSizeF) && !(image->sizeF[i] == float(image->size[i])))
      fail(entry, "image sizeF.%c %g is not size.%c (%d)", a, double(image->sizeF[i]), a, image->size[i]);
  }
  if (reads & kBoundsMask) {
    // A selected axis of size 0 or less is outside for every coordinate, so
    // every read returns the border colour without touching memory: defined,
    // but very likely an axis the image lacks that boundsMask should leave
    // out. Lane w is no axis; what selecting it does is the runtime's choice.
    for (int i = 0; i < 3; ++i) {
      if (!(image->boundsMask >> (4 * i) & 0xF)) continue;
      int32_t size = image->size[i];
      if (size < 0)
        warn(entry, "image boundsMask 0x%04x selects axis %c of negative size (size.%c %d): every coordinate is "
             "outside", image->boundsMask & 0xFFFF, axis(i), axis(i), size);
      else if (size == 0)
        warn(entry, "image boundsMask 0x%04x selects axis %c, which the image lacks (size.%c 0): every coordinate "
             "is outside", image->boundsMask & 0xFFFF, axis(i), axis(i));
    }
  }
}

}  // namespace tk::checked
