/* Float-to-32-bit-integer conversions of the device's vector-math library.
 *
 * The SNORM and DEPTH write entries call these as ordinary external
 * functions. libtexelkit-platform.so provides them so that the library loads
 * on its own; a runtime that brings its own vector-math library may define
 * them instead and its definitions are the ones bound (ELF interposition).
 *
 * Each takes one float4 in a vector register and rounds to nearest, ties to
 * even, whatever the current rounding mode. The f1 forms convert lane 0 only.
 *   i32 rte sat:   beyond the 32-bit range saturates, sign kept; NaN gives 0.
 *   i32 rte nosat: out-of-range and NaN lanes give 0x80000000.
 *   u32 rte sat:   negative and NaN give 0, above 4294967295 gives 4294967295.
 */
#ifndef TEXELKIT_PLATFORM_FLOAT_TO_INT_H
#define TEXELKIT_PLATFORM_FLOAT_TO_INT_H

#include "texelkit/types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TK_PLATFORM_API __attribute__((visibility("default")))

TK_PLATFORM_API int32_t __ocl_tavu_s9_cvtfptoi32rtesatf1(tk_float4 v);
TK_PLATFORM_API tk_int4 __ocl_tavu_s9_cvtfptoi32rtesatf4(tk_float4 v);
TK_PLATFORM_API int32_t __ocl_tavu_s9_cvtfptoi32rtenosatf1(tk_float4 v);
TK_PLATFORM_API tk_int4 __ocl_tavu_s9_cvtfptoi32rtenosatf4(tk_float4 v);
TK_PLATFORM_API uint32_t __ocl_tavu_s9_cvtfptou32rtesatf1(tk_float4 v);

#undef TK_PLATFORM_API

#ifdef __cplusplus
}
#endif

#endif /* TEXELKIT_PLATFORM_FLOAT_TO_INT_H */
