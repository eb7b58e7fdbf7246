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

// An entry row's border word as the reads' Clamp argument.
#define TK_CLAMPS_CLAMP true
#define TK_CLAMPS_NO_CLAMP false

// TK_CHECK(NAME, arguments...): the precondition check of the checked
// library (libtexelkit-checked.so) for the entry of row NAME, given the
// entry's arguments in its row's order, placed at the top of the entry's
// body. That library's target includes checked/checks.h ahead of every
// source, which defines TK_CHECK to run the entry's plan (made from its
// row's precondition words); everywhere else it expands to nothing, so the
// release entries are exactly what they are without it.
#ifndef TK_CHECK
#define TK_CHECK(...)
#endif
