// What each build of the library does differently, declared once per build.
//
// The libraries are compiled from the same sources; what differs between
// them is a handful of code-generation choices, each a constant of one
// policy header in frame/builds/. Every library target names its header in
// TK_BUILD_POLICY (texelkit_build_policy, cmake/texelkit_library.cmake),
// and the code reads the constants in `if constexpr`, never in a
// preprocessor condition. Each header defines, in namespace tk::build:
//
//   kZeroesAtReturn       the scalar entries end with the zeroing statements
//                         of frame/clean_exit.h;
//   scratch_registers(e)  the vector registers those statements zero in the
//                         entry named e (bit r: xmm r);
//   kOpaqueBarriers       TK_OPAQUE (frame/register_constants.h) hides a
//                         value from the optimizer behind an empty asm
//                         statement; without it the value is used as it is;
//   kTestRuns             the group gathers and writes of 4-byte texels test
//                         whether the group's texels lie in one run in memory
//                         and then move them with one vector (soa/lanes.h).
//
//   build                           header      zeroing at return     barriers  run test
//   libtexelkit.so (i386; also      release.h   the listed registers  yes       no
//     libtexelkit-fuzz.so)
//   the probe of the scalar entries probe.h     empty statements      yes       no
//   libtexelkit-checked.so          checked.h   every register        yes       no
//   texelkit.bc, both targets       bitcode.h   none                  no        yes
//     (and libtexelkit-bitcode.so)
//   libtexelkit-x86_64.so           x86_64.h    none                  yes       no
#pragma once

#ifndef TK_BUILD_POLICY
#error "TK_BUILD_POLICY must name this build's policy header (frame/builds/*.h); the library targets set it"
#endif
#include TK_BUILD_POLICY
