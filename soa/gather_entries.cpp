// soa<N>_load_pixel_RGBA_UNSIGNED_INT8 and its masked _oob variant, under
// the mangled symbols of the generated header.
#include "frame/export.h"
#include "soa/gather.h"
#include "texelkit/texelkit.h"

// Pointers become integers of AddrV's own lane type, so the braced list below fills lane i from
// texel i without narrowing.
#define TK_SOA_TEXEL_ADDRESS(i) uintptr_t(texel##i)

// With no mask every lane is loaded, so all N pointers must be readable. TK_CHECK comes first so
// that a checked build reports a bad pointer before the gather dereferences it.
#define TK_GATHER_gather(NAME, N)                                                                        \
  TK_API void NAME(TK_SOA_LIST##N(TK_SOA_TEXEL_PARAM), uint##N* outR, uint##N* outG, uint##N* outB,         \
                   uint##N* outA) {                                                                        \
    TK_CHECK(NAME, TK_SOA_LIST##N(TK_SOA_TEXEL_ARG), outR, outG, outB, outA);                            \
    tk::soa::AddrV<N> address = {TK_SOA_LIST##N(TK_SOA_TEXEL_ADDRESS)};                                  \
    tk::soa::store_channels<N>(tk::soa::gather<N>(address), outR, outG, outB, outA);                     \
  }
// A negative `inside` lane loads its texel. A pointer may be null only where its lane is 0: {0,
// -1, 0, 0} needs just texel1, while a positive lane is inactive yet its texel may still be read.
#define TK_GATHER_gather_masked(NAME, N)                                                                   \
  TK_API void NAME(int##N inside, TK_SOA_LIST##N(TK_SOA_TEXEL_PARAM), uint##N* outR, uint##N* outG,        \
                   uint##N* outB, uint##N* outA) {                                                         \
    TK_CHECK(NAME, inside, TK_SOA_LIST##N(TK_SOA_TEXEL_ARG), outR, outG, outB, outA);                    \
    tk::soa::AddrV<N> address = {TK_SOA_LIST##N(TK_SOA_TEXEL_ADDRESS)};                                  \
    tk::soa::store_channels<N>(tk::soa::gather_masked<N>(inside, address), outR, outG, outB, outA);      \
  }
// FORM is pasted into the macro name, so a row's `gather` or `gather_masked` picks the body above.
// N must be a literal 4, 8 or 16, since it is pasted too.
#define TK_ROW_soa_gather(NAME, O, T, CLS, N, FORM, ...) TK_GATHER_##FORM(NAME, N)
#include "tk_entry_rows.def"
