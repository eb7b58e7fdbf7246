/* texelkit: value types and the image descriptor view.
 *
 * Usable from C99, C++ and (through texelkit.h) from C and C++ callers built
 * with clang or GCC for i386 with AVX2 (entries with 16-lane vector values:
 * clang only). Vectors are passed and returned by
 * value in vector registers.
 *
 * The same library is also built for x86-64 (libtexelkit-x86_64.so, the
 * System V calling form of the same parameter lists); there the descriptor
 * keeps every field offset and only its pointer is 8 bytes wide.
 */
#ifndef TEXELKIT_TYPES_H
#define TEXELKIT_TYPES_H

/* One line, not a cascade of errors, when included by a compile for a
 * target the library is not built for. */
#if !defined(__i386__) && !defined(__x86_64__)
#error "texelkit is an x86 library: compile for i386 (clang --target=i386-unknown-linux-gnu, gcc -m32) or x86-64"
#else

#include <stddef.h>
#include <stdint.h>

#if defined(__clang__)
#define TK_VECTOR_OF(n) __attribute__((ext_vector_type(n)))
#else
#define TK_VECTOR_OF(n) __attribute__((vector_size(4 * (n))))
#endif

typedef int32_t tk_int4 TK_VECTOR_OF(4);
typedef uint32_t tk_uint4 TK_VECTOR_OF(4);
typedef float tk_float4 TK_VECTOR_OF(4);
typedef int32_t tk_int8 TK_VECTOR_OF(8);
typedef uint32_t tk_uint8 TK_VECTOR_OF(8);
typedef float tk_float8 TK_VECTOR_OF(8);
typedef int32_t tk_int16 TK_VECTOR_OF(16);
typedef uint32_t tk_uint16 TK_VECTOR_OF(16);
typedef float tk_float16 TK_VECTOR_OF(16);

/* Vectors of other lane widths, as the vector support routines carry them
 * (16 lanes of 8 bits, 8 or 16 of 16 bits, 2 to 16 of 64 bits, doubles). */
#if defined(__clang__)
#define TK_VECTOR_OF_LANES(t, n) __attribute__((ext_vector_type(n)))
#else
#define TK_VECTOR_OF_LANES(t, n) __attribute__((vector_size(sizeof(t) * (n))))
#endif
typedef int8_t tk_char16 TK_VECTOR_OF_LANES(int8_t, 16);
typedef int16_t tk_short8 TK_VECTOR_OF_LANES(int16_t, 8);
typedef int16_t tk_short16 TK_VECTOR_OF_LANES(int16_t, 16);
typedef int64_t tk_long2 TK_VECTOR_OF_LANES(int64_t, 2);
typedef int64_t tk_long4 TK_VECTOR_OF_LANES(int64_t, 4);
typedef int64_t tk_long8 TK_VECTOR_OF_LANES(int64_t, 8);
typedef int64_t tk_long16 TK_VECTOR_OF_LANES(int64_t, 16);
typedef double tk_double2 TK_VECTOR_OF_LANES(double, 2);
typedef double tk_double4 TK_VECTOR_OF_LANES(double, 4);
typedef double tk_double8 TK_VECTOR_OF_LANES(double, 8);
typedef double tk_double16 TK_VECTOR_OF_LANES(double, 16);

/* A vector argument or result wider than 256 bits (16 lanes of 32 bits, 8 or
 * 16 lanes of 64 bits) travels as 256-bit parts under clang, the calling form
 * of the library; GCC passes 64-byte vectors in memory instead, so under GCC a
 * call of such an entry is a compile error. */
#if defined(__clang__)
#define TK_CLANG_CALLING_FORM
#else
#define TK_CLANG_CALLING_FORM __attribute__((error("vectors wider than 256 bits: call this entry from clang-built code")))
#endif

/* The runtime's per-image record, as far as the library reads it.
 *
 * The runtime owns and fills the record; the library reads only these six
 * fields, at these byte offsets, and never writes it. Preconditions that
 * every entry relies on and none checks:
 *  - the record is 16-byte aligned (maxCoord, size and pitch are read with
 *    aligned 16-byte loads) and at least 1656 bytes long;
 *  - maxCoord = size - 1 and sizeF = (float)size in every lane used;
 *  - pitch = (bytes per texel, bytes per row, bytes per slice, unused);
 *  - boundsMask selects lanes for the bounds test: 0x000F tests x,
 *    0x00FF x and y, 0x0FFF x, y and z, 0xFFFF all four lanes. A lane the
 *    image does not have must not be selected.
 *  - for an axis the image does not have, pitch is 0 in that lane (or every
 *    coordinate passed has 0 there): a NONE linear translation of 0.0 gives
 *    a lower corner of -1, which would otherwise address the row or slice
 *    before the image.
 *
 * Layout: the same byte offsets on i386 and x86-64. pixels is a 4-byte
 * pointer at offset 20 on i386 and an 8-byte pointer at offset 20 (aligned
 * to 4 only) on x86-64; maxCoord 1584, size 1600, pitch 1616, sizeF 1632
 * (16 bytes each), boundsMask 1652 (4 bytes). The record is 1664 bytes.
 */
#if defined(__x86_64__)
/* An 8-byte pointer at a 4-byte aligned offset: the i386 offsets hold. */
#define TK_PIXELS_ALIGN __attribute__((packed, aligned(4)))
#define TK_POINTER_BYTES 8
#else
#define TK_PIXELS_ALIGN
#define TK_POINTER_BYTES 4
#endif
typedef struct ImageDescriptor {
  unsigned char reserved0_[20];
  const void* pixels TK_PIXELS_ALIGN; /* texel (0,0,0); read only by per-work-item SoA reads */
  unsigned char reserved1_[1584 - 20 - sizeof(void*)];
  tk_int4 maxCoord;    /* size - 1 per axis */
  tk_int4 size;        /* texels per axis */
  tk_int4 pitch;       /* byte distance along x, y, z; w unused */
  tk_float4 sizeF;     /* size as floats */
  unsigned char reserved2_[4];
  uint32_t boundsMask; /* bits 4i..4i+3 select lane i */
} __attribute__((aligned(16))) ImageDescriptor;

#define TK_STATIC_CHECK(name, cond) typedef char tk_check_##name[(cond) ? 1 : -1]
TK_STATIC_CHECK(pointer_width, sizeof(void*) == TK_POINTER_BYTES);
TK_STATIC_CHECK(record_size, sizeof(ImageDescriptor) == 1664);
TK_STATIC_CHECK(pixels_offset, offsetof(ImageDescriptor, pixels) == 20);
TK_STATIC_CHECK(maxCoord_offset, offsetof(ImageDescriptor, maxCoord) == 1584);
TK_STATIC_CHECK(size_offset, offsetof(ImageDescriptor, size) == 1600);
TK_STATIC_CHECK(pitch_offset, offsetof(ImageDescriptor, pitch) == 1616);
TK_STATIC_CHECK(sizeF_offset, offsetof(ImageDescriptor, sizeF) == 1632);
TK_STATIC_CHECK(boundsMask_offset, offsetof(ImageDescriptor, boundsMask) == 1652);
#undef TK_STATIC_CHECK
#undef TK_POINTER_BYTES

#endif /* x86 */
#endif /* TEXELKIT_TYPES_H */
