// How the scalar entries return: every vector register that carries no
// result holds either the value it held at the call or zero.
//
// Compilers break the false dependency of instructions that write only part
// of a register (vcvtsi2ss, vroundss, ...) only where they see the register's
// last write, and a call does not count as one. A scratch register an entry
// leaves holding the end of its loads or its blend would make a caller's next
// scalar conversion into that register wait for them, chaining every call to
// the one before. So each entry ends by zeroing, with a zero idiom (which
// depends on nothing and needs no execution unit), exactly the vector
// registers its own code writes. The zeroing is vxorpd, which the compiler's
// own code does not emit (its zeros are vxorps or vpxor), so texelkit-icount
// can count it apart.
//
// Which registers those are is read from the entry's own machine code: the
// build compiles the entry sources once with the probe's policy (the same
// code with empty zeroing statements), gen/scratch_registers.py lists the
// vector registers each function writes, and the library is compiled against
// that list (frame/scratch_list.h). Both compilations see the
// same statements with the same clobbers, only their text differs, so they
// allocate the same registers (tests/registers checks the result on every
// entry). An entry that calls out (the platform conversions of some writes,
// which a runtime's own library may replace) counts as writing every
// register. The checked library, whose entries call their checks, zeroes
// every register.
//
// Whether the entries zero at all, and which registers, is the build's
// policy (frame/build_policy.h): in the bitcode build the entries are
// inlined into the caller and there is no call boundary, so nothing is
// zeroed; the x86-64 form keeps its target's plain calling convention (all
// vector registers caller-saved, the usual compiler behaviour at a call) and
// zeroes nothing either: the promise is the i386 libraries'.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <type_traits>

#include "frame/build_policy.h"
#include "frame/vectors.h"

namespace tk {

// The vector registers the named entry writes, as the build's policy says:
// the generated list in the release library, none in the probe, all in the
// checked library.
constexpr uint8_t scratch_registers(const char* entry) { return build::scratch_registers(entry); }

// One statement per register, zeroing it or empty, each with the same
// operands and clobbers either way, so the probe and the library allocate
// registers alike. The result is an operand of every statement and memory a
// clobber, so the result and the entry's stores are complete before them.
#define TK_ZERO_STATEMENT(R, ...)                                                                          \
  if constexpr ((Registers & (1u << R)) != 0) {                                                            \
    __asm__ volatile("vxorpd %%xmm" #R ", %%xmm" #R ", %%xmm" #R __VA_ARGS__);                             \
  } else {                                                                                                 \
    __asm__ volatile("" __VA_ARGS__);                                                                      \
  }
#define TK_ZERO_REGISTERS_1_TO_7(...)                                                                      \
  TK_ZERO_STATEMENT(1, __VA_ARGS__) TK_ZERO_STATEMENT(2, __VA_ARGS__) TK_ZERO_STATEMENT(3, __VA_ARGS__)    \
  TK_ZERO_STATEMENT(4, __VA_ARGS__) TK_ZERO_STATEMENT(5, __VA_ARGS__) TK_ZERO_STATEMENT(6, __VA_ARGS__)    \
  TK_ZERO_STATEMENT(7, __VA_ARGS__)
#define TK_VECTOR_CLOBBERS "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "memory"

// A vector result stays in xmm0; of the other seven, those listed are zeroed.
template <uint8_t Registers, class V, std::enable_if_t<sizeof(V) == 16, int> = 0>
TK_INLINE V clean_exit(V result) {
  if constexpr (!build::kZeroesAtReturn) {
    return result;
  } else {
    register __m128 r0 __asm__("xmm0") = bit_cast<__m128>(result);
    TK_ZERO_REGISTERS_1_TO_7(: "+x"(r0) : : TK_VECTOR_CLOBBERS)
    return bit_cast<V>(r0);
  }
}

// No result, or one in a general or x87 register: of all eight, those listed
// are zeroed. A scalar result is an operand: in a general register, or a
// float in memory (it returns in x87 st0), out of the clobbered registers.
#define TK_ZERO_REGISTERS_0_TO_7(...) TK_ZERO_STATEMENT(0, __VA_ARGS__) TK_ZERO_REGISTERS_1_TO_7(__VA_ARGS__)

template <uint8_t Registers>
TK_INLINE void clean_exit() {
  if constexpr (build::kZeroesAtReturn) {
    TK_ZERO_REGISTERS_0_TO_7(: : : "xmm0", TK_VECTOR_CLOBBERS)
  }
}

template <uint8_t Registers, class S, std::enable_if_t<(sizeof(S) < 16), int> = 0>
TK_INLINE S clean_exit(S result) {
  if constexpr (build::kZeroesAtReturn) {
    if constexpr (std::is_floating_point_v<S>) {
      TK_ZERO_REGISTERS_0_TO_7(: "+m"(result) : : "xmm0", TK_VECTOR_CLOBBERS)
    } else {
      TK_ZERO_REGISTERS_0_TO_7(: "+r"(result) : : "xmm0", TK_VECTOR_CLOBBERS)
    }
  }
  return result;
}

#undef TK_ZERO_REGISTERS_0_TO_7
#undef TK_VECTOR_CLOBBERS
#undef TK_ZERO_REGISTERS_1_TO_7
#undef TK_ZERO_STATEMENT

}  // namespace tk

// The entry's return: TK_CLEAN_RETURN(value) in an entry with a result,
// TK_CLEAN_RETURN() at the end of one without.
#define TK_CLEAN_RETURN(...) return ::tk::clean_exit<::tk::scratch_registers(__builtin_FUNCTION())>(__VA_ARGS__)
