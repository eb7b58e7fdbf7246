// The nearest reads of every format, in format-table order, with one
// signature: the colour's 128 bits as uint4.
#pragma once

#include "texelkit/texelkit.h"

namespace tktest {

struct NearestReads {
  tk_uint4 (*clamp)(tk_int4, const ImageDescriptor*, const void*);
  tk_uint4 (*no_clamp)(tk_int4, const ImageDescriptor*, const void*);
};
inline const NearestReads kNearestReads[] = {
#define TK_FORMAT(O, T, ...)                                                               \
  {[](tk_int4 c, const ImageDescriptor* i, const void* b) {                                \
     return __builtin_bit_cast(tk_uint4, read_sample_NEAREST_CLAMP_##O##_##T(c, i, b));    \
   },                                                                                      \
   [](tk_int4 c, const ImageDescriptor* i, const void* b) {                                \
     return __builtin_bit_cast(tk_uint4, read_sample_NEAREST_NO_CLAMP_##O##_##T(c, i, b)); \
   }},
#include "frame/formats.def"
};

}  // namespace tktest
