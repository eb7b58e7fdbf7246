// The checked library, libtexelkit-checked.so. See frame/build_policy.h.
//
// Its entries call their precondition checks first (checked/checks.h), so
// any register may hold what the checks left: each scalar entry zeroes
// every vector register but its result at return.
#pragma once

#include <cstdint>

namespace tk::build {

inline constexpr bool kZeroesAtReturn = true;
constexpr uint8_t scratch_registers(const char*) { return 0xFF; }
inline constexpr bool kOpaqueBarriers = true;
inline constexpr bool kTestRuns = false;

}  // namespace tk::build
