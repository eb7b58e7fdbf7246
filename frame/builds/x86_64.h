// The x86-64 shared library, libtexelkit-x86_64.so. See frame/build_policy.h.
//
// It keeps its target's plain calling convention (every vector register
// caller-saved, the usual compiler behaviour at a call) and zeroes nothing
// at return: that promise is the i386 libraries'. Otherwise it is the
// release library.
#pragma once

#include <cstdint>

namespace tk::build {

inline constexpr bool kZeroesAtReturn = false;
constexpr uint8_t scratch_registers(const char*) { return 0; }
inline constexpr bool kOpaqueBarriers = true;
inline constexpr bool kTestRuns = false;

}  // namespace tk::build
