// read_sample_NEAREST_CLAMP_<format> and read_sample_NEAREST_NO_CLAMP_<format>
// for every row of the format table.
#include "sampling/nearest.h"

#include "frame/clean_exit.h"
#include "frame/export.h"
#include "texelkit/texelkit.h"

#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA)                                                   \
  TK_API CLS read_sample_NEAREST_CLAMP_##O##_##T(int4 coord, const ImageDescriptor* image, const void* base) { \
    TK_CHECK(tk::checked::nearest_read<tk::Order::O, tk::Type::T, true>(__func__, coord, image, base));      \
    TK_CLEAN_RETURN(tk::read_nearest<tk::Order::O, tk::Type::T, true>(coord, image, base));                 \
  }                                                                                                         \
  TK_API CLS read_sample_NEAREST_NO_CLAMP_##O##_##T(int4 coord, const ImageDescriptor* image,                \
                                                    const void* base) {                                     \
    TK_CHECK(tk::checked::nearest_read<tk::Order::O, tk::Type::T, false>(__func__, coord, image, base));     \
    TK_CLEAN_RETURN(tk::read_nearest<tk::Order::O, tk::Type::T, false>(coord, image, base));                \
  }
#include "texelkit/formats.def"
