// Marking of exported entries and data objects.
//
// The library is compiled with hidden visibility; only what carries TK_API
// (and is named in the generated linker version script) is exported.
#pragma once

#define TK_API extern "C" __attribute__((visibility("default")))

// TK_WHEN(flag, ...) expands to its arguments when flag is 1 and to nothing
// when it is 0: used with the per-family columns of formats.def.
#define TK_WHEN_0(...)
#define TK_WHEN_1(...) __VA_ARGS__
#define TK_WHEN(flag, ...) TK_WHEN_##flag(__VA_ARGS__)

// TK_CHECK(call): a precondition check of the checked library
// (libtexelkit-checked.so, compiled with TK_CHECKED=1), placed at the top of
// an entry's body. In the release library it expands to nothing, so the
// entries there are exactly what they are without it.
#if defined(TK_CHECKED) && TK_CHECKED
#include "checked/checks.h"
#define TK_CHECK(...) __VA_ARGS__
#else
#define TK_CHECK(...)
#endif
