// read_sample_LINEAR{1D,2D,3D}_{CLAMP,NO_CLAMP}_<format> for every format
// whose LINEAR column is 1.
#include "frame/export.h"
#include "frame/clean_exit.h"
#include "sampling/linear.h"
#include "texelkit/texelkit.h"

// Expands the included rows into exported linear reads. A row's FILTER is pasted into one of these
// names to give the dimension, and its BORDER selects the bounds test; both become template
// arguments, so neither is decided at run time.
#define TK_DIMENSIONS_LINEAR1D 1
#define TK_DIMENSIONS_LINEAR2D 2
#define TK_DIMENSIONS_LINEAR3D 3
#define TK_LINEAR_read(NAME, O, T, DIM, CLAMP)                                                                  \
  TK_API float4 NAME(int4 coord0, int4 coord1, float4 weights, const ImageDescriptor* image, const void* base) { \
    TK_CHECK(NAME, coord0, coord1, weights, image, base);                                                      \
    TK_CLEAN_RETURN(tk::read_linear<DIM, CLAMP, tk::Order::O, tk::Type::T>(coord0, coord1, weights, image, base)); \
  }
// A row whose FORM is none expands to nothing and so exports no symbol.
#define TK_LINEAR_none(...)
#define TK_ROW_read_linear(NAME, O, T, CLS, N, FORM, FILTER, BORDER, ...) \
  TK_LINEAR_##FORM(NAME, O, T, TK_DIMENSIONS_##FILTER, TK_CLAMPS_##BORDER)
#include "tk_entry_rows.def"
