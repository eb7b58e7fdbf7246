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

// The entries whose kernel form takes an image (the mangled SoA bounds test
// and addresses): a kernel calls them with the image in address space 1 and
// the address slots as generic pointers (address space 4), as clang's OpenCL C
// compiles them with the fake address space map their names need. The bitcode
// build (texelkit.bc, TK_BITCODE=1) defines them with exactly those parameter
// types, so that the calls inline; a call whose types differ only in address
// spaces would stay a call. Their C names get a suffix there, and the
// generated texelkit_kernel_forms.h gives them their symbols. Everywhere else
// the parameters are the plain pointers of texelkit.h.
#if defined(TK_BITCODE) && TK_BITCODE
#define TK_KERNEL_FORM(name) name##_kernel
#define TK_KERNEL_IMAGE const ImageDescriptor __attribute__((address_space(1)))*
#define TK_KERNEL_SLOT void* __attribute__((address_space(4)))*
#else
#define TK_KERNEL_FORM(name) name
#define TK_KERNEL_IMAGE const ImageDescriptor*
#define TK_KERNEL_SLOT void**
#endif
