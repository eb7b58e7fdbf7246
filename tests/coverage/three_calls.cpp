// The coverage reports' own check: this program calls three entries, one
// twice, with the trampolines preloaded, and checks their results against
// per-lane references (the trampoline must hand the entry every argument as
// the caller placed it); called_entries_reports_the_calls then expects
// exactly these three in its report.
#include <cmath>
#include <cstdio>

#include "support/test_image.h"

int main() {
  int failures = 0;
  const tk_float4 x = {2.75f, -1.25f, 0.5f, -3.0f};
  for (int round = 0; round < 2; ++round) {
    tk_float4 f = frac(x);
    for (int i = 0; i < 4; ++i) failures += f[i] != x[i] - std::floor(x[i]);
  }
  alignas(16) ImageDescriptor d = tktest::make_descriptor(8, 6, 1, 4, 0x00FF);
  failures += isOutOfBoundsInt(tk_int4{3, 6, 0, 0}, &d) != 0xF0u;
  tk_int4 xs = {0, 7, 8, -1}, ys = {0, 5, 0, 0};
  tk_int4 inside = soa4_isInsideBoundsInt_ro(&d, xs, ys);
  const int want[4] = {-1, -1, 0, 0};
  for (int i = 0; i < 4; ++i) failures += inside[i] != want[i];
  if (failures) std::printf("FAILED: %d lanes differ from the references\n", failures);
  return failures != 0;
}
