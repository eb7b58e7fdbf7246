// The library as LLVM bitcode, texelkit.bc (i386) and
// texelkit-x86_64-linux-gnu.bc, and libtexelkit-bitcode.so compiled from it.
// See frame/build_policy.h.
//
// Its entries are inlined into their callers: there is no call boundary,
// so nothing is zeroed; the caller's optimizer places constants and values
// better than a barrier inside one entry can, so there are no barriers
// (frame/register_constants.h); and the group accesses of 4-byte texels
// test for one run in memory, which a caller's loop over a row pays back
// many times (soa/lanes.h).
#pragma once

#include <cstdint>

namespace tk::build {

inline constexpr bool kZeroesAtReturn = false;
constexpr uint8_t scratch_registers(const char*) { return 0; }
inline constexpr bool kOpaqueBarriers = false;
inline constexpr bool kTestRuns = true;

}  // namespace tk::build
