// Checks of the structure-of-arrays reads, gathers and writes.
#include <cstdint>

#include "checked/checks.h"
#include "checked/report.h"

namespace tk::checked {

namespace {

const char* const kOutputs[4] = {"outR", "outG", "outB", "outA"};
const char* const kTexels[16] = {"texel0", "texel1", "texel2",  "texel3",  "texel4",  "texel5",  "texel6",  "texel7",
                                 "texel8", "texel9", "texel10", "texel11", "texel12", "texel13", "texel14", "texel15"};

}  // namespace

void group_outputs(const char* entry, int n, unsigned alignment, void* const (&out)[4]) {
  for (int k = 0; k < 4; ++k) aligned(entry, kOutputs[k], out[k], alignment);
  // Each output is n 32-bit lanes; the stores of one would overwrite lanes
  // of another.
  const uintptr_t bytes = uintptr_t(4 * n);
  for (int k = 1; k < 4; ++k)
    for (int j = 0; j < k; ++j) {
      uintptr_t a = uintptr_t(out[j]), b = uintptr_t(out[k]);
      if (a < b + bytes && b < a + bytes)
        fail(entry, "%s %p overlaps %s %p (%u bytes each)", kOutputs[k], out[k], kOutputs[j], out[j],
             unsigned(bytes));
    }
}

void group_read(const char* entry, GroupRead kind, int n, const int32_t* x, const int32_t* y,
                const ImageDescriptor* image, const void* base, void* const (&out)[4]) {
  // The per-work-item scheme is the scalar read with its bounds test (size
  // and boundsMask) from pixels; the vector scheme tests against maxCoord,
  // never reads boundsMask or size, and counts from base.
  unsigned reads = !kind.clamp ? kAlignmentOnly : kind.vector_scheme ? kMaxCoord : kSize | kBoundsMask;
  descriptor(entry, image, reads);
  // Whole channel vectors are stored aligned in the vector scheme (16 bytes
  // for 4 lanes, 32 for 8 and 16); otherwise one 32-bit store per lane.
  group_outputs(entry, n, kind.vector_scheme ? (n == 4 ? 16 : 32) : 4, out);
  for (int i = 0; i < n; ++i) {
    int4 coord = {x[i], y[i], 0, 0};
    if (!kind.vector_scheme) {
      texel_read(entry, "coord", coord, image, Source{image->pixels, "image pixels"}, kind.clamp, kind.texel16, i);
      continue;
    }
    // The CLAMP test covers x and y; a lane outside reads nothing.
    bool loaded = !kind.clamp || (x[i] >= 0 && x[i] <= image->maxCoord.x && y[i] >= 0 && y[i] <= image->maxCoord.y);
    if (!loaded) continue;
    present(entry, "base", base);
    if (!kind.clamp) inside(entry, "coord", coord, image, i);
  }
}

void group_gather(const char* entry, int n, const int32_t* mask, void* const* texel, void* const (&out)[4]) {
  group_outputs(entry, n, n == 4 ? 16 : 32, out);
  // Any mask value is a valid call: a negative lane is loaded, a lane of 0
  // is never read, and a positive one is inactive but its pointer may be
  // read (its bytes discarded), so it must be readable as well.
  for (int i = 0; i < n; ++i) {
    if (texel[i] || (mask && mask[i] == 0)) continue;
    if (mask && mask[i] > 0)
      fail(entry, "%s is a null pointer, and work-item %d inside 0x%08x is positive: its texel may be read", kTexels[i],
           i, uint32_t(mask[i]));
    present(entry, kTexels[i], texel[i]);
  }
}

void group_texels(const char* entry, int n, void* const* texel, bool texel16) {
  for (int i = 0; i < n; ++i) {
    if (texel16) aligned(entry, kTexels[i], texel[i], 16);
    else present(entry, kTexels[i], texel[i]);
  }
}

}  // namespace tk::checked
