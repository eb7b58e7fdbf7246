// The probe compilation of the scalar entries (cmake/texelkit_library.cmake):
// the release code with every zeroing statement present and empty, so that
// gen/scratch_registers.py can read which vector registers each entry's own
// code writes. See frame/build_policy.h and frame/scratch_list.h.
#pragma once

#include <cstdint>

namespace tk::build {

inline constexpr bool kZeroesAtReturn = true;
constexpr uint8_t scratch_registers(const char*) { return 0; }
inline constexpr bool kOpaqueBarriers = true;
inline constexpr bool kTestRuns = false;

}  // namespace tk::build
