// Checks of the structure-of-arrays reads and gathers.
#include "checked/checks.h"
#include "checked/report.h"

namespace tk::checked {

namespace {

const char* const kOutputs[4] = {"outR", "outG", "outB", "outA"};

void outputs(const char* entry, unsigned alignment, void* const (&out)[4]) {
  for (int k = 0; k < 4; ++k) aligned(entry, kOutputs[k], out[k], alignment);
}

}  // namespace

// Whole channel vectors are stored aligned: 16 bytes for 4 lanes, 32 for 8
// and 16 (two 32-byte halves).
void group_outputs(const char* entry, int n, void* const (&out)[4]) { outputs(entry, n == 4 ? 16 : 32, out); }

void group_read(const char* entry, GroupRead kind, int n, const int32_t* x, const int32_t* y,
                const ImageDescriptor* image, void* const (&out)[4]) {
  // The per-work-item scheme is the scalar read with its bounds test; the
  // vector scheme tests against maxCoord and never reads boundsMask.
  descriptor(entry, image, kExtents | (kind.clamp && !kind.vector_scheme ? kBoundsMask : 0));
  if (kind.vector_scheme) group_outputs(entry, n, out);
  else outputs(entry, 4, out);  // one 32-bit store per lane
  for (int i = 0; i < n; ++i) {
    int4 coord = {x[i], y[i], 0, 0};
    if (!kind.vector_scheme) texel_read(entry, "coord", coord, image, image->pixels, kind.clamp, kind.texel16, i);
    else if (!kind.clamp) inside(entry, "coord", coord, image, i);  // the CLAMP test covers x and y
  }
}

}  // namespace tk::checked
