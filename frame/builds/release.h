// The i386 release library, libtexelkit.so (and libtexelkit-fuzz.so, the
// same code with coverage instrumentation). See frame/build_policy.h.
//
// Its entries are called across a call boundary: each scalar entry zeroes
// the vector registers its own code writes (the list the probe compilation
// gives), and constants are built in registers behind opaque barriers
// rather than loaded from a pool through the program counter.
#pragma once

#include <cstdint>

#include "frame/scratch_list.h"

namespace tk::build {

inline constexpr bool kZeroesAtReturn = true;
constexpr uint8_t scratch_registers(const char* entry) { return listed_scratch_registers(entry); }
inline constexpr bool kOpaqueBarriers = true;
inline constexpr bool kTestRuns = false;

}  // namespace tk::build
