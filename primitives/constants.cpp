// The exported read-only data objects: border colours, conversion constants
// and bit masks, each defined from its export row (primitives/exports.def),
// which states its bytes: the float lanes as bit patterns, so the bytes are
// exact, the integer lanes as values. Every object is constant-initialized and
// lands in .rodata. The entries build their constants in registers rather
// than loading these; they exist for code outside the library.
#include "frame/export.h"
#include "frame/vectors.h"
#include "texelkit/texelkit.h"
#include "tk_entry_bodies.h"

namespace {
// The integer lanes whose bit patterns a float object's lanes are.
template <class T>
struct BitsOf;
template <>
struct BitsOf<float4> {
  using type = uint4;
};
}  // namespace

#define TK_CONSTANT_BITS(NAME, ELEMENT, EXTENT, ALIGN, ...)                    \
  TK_API const ELEMENT NAME __attribute__((aligned(ALIGN))) =                  \
      __builtin_bit_cast(ELEMENT, BitsOf<ELEMENT>::type{__VA_ARGS__});
#define TK_CONSTANT_VALUES(NAME, ELEMENT, EXTENT, ALIGN, ...) \
  TK_API const ELEMENT NAME EXTENT __attribute__((aligned(ALIGN))) = {__VA_ARGS__};
#define TK_CONSTANT_ALIAS(...)  // the sRGB table's name: srgb_table.cpp
#define TK_CONSTANT(NAME, ELEMENT, EXTENT, ALIGN, KIND, ...) \
  TK_CONSTANT_##KIND(NAME, ELEMENT, EXTENT, ALIGN, __VA_ARGS__)
TK_DATA_ROWS(TK_CONSTANT)
