// read_sample_NEAREST_CLAMP_<format> and read_sample_NEAREST_NO_CLAMP_<format>
// for every row of the format table.
#include "sampling/nearest.h"

#include "frame/clean_exit.h"
#include "frame/export.h"
#include "texelkit/texelkit.h"

// Expands each included row into one exported read returning the row's colour type CLS. BORDER
// becomes the Clamp template argument, so without clamping read_nearest compiles in no bounds test
// and the caller must keep coord inside the image.
#define TK_ROW_read_nearest(NAME, O, T, CLS, N, FORM, FILTER, BORDER, ...)                                         \
  TK_API CLS NAME(int4 coord, const ImageDescriptor* image, const void* base) {                                 \
    TK_CHECK(NAME, coord, image, base);                                                                         \
    TK_CLEAN_RETURN(tk::read_nearest<tk::Order::O, tk::Type::T, TK_CLAMPS_##BORDER>(coord, image, base));        \
  }
#include "tk_entry_rows.def"
