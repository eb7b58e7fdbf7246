// The format table as test data: every format with its decoder, reached
// through one uniform signature (the colour's 128 bits as uint4).
#pragma once

#include <string>
#include <vector>

#include "texelkit/texelkit.h"

namespace tktest {

enum class Order { R, RG, RGBA, BGRA, sRGBA, sBGRA, A, INTENSITY, LUMINANCE, DEPTH };
enum class Type {
  UNSIGNED_INT8, UNSIGNED_INT16, UNSIGNED_INT32, SIGNED_INT8, SIGNED_INT16, SIGNED_INT32,
  UNORM_INT8, UNORM_INT16, SNORM_INT8, SNORM_INT16, HALF_FLOAT, FLOAT,
};

struct FormatCase {
  std::string name;
  Order order;
  Type type;
  int bytes;
  bool has_value;
  tk_uint4 (*load_pixel)(const void*);
  float (*load_value)(const void*);  // null without a load_value entry
};

inline const std::vector<FormatCase>& all_formats() {
  static const std::vector<FormatCase> formats = {
#define TK_VALUE_0(O, T) nullptr
#define TK_VALUE_1(O, T) [](const void* p) { return load_value_##O##_##T(p); }
#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA)                                  \
  {#O "_" #T, Order::O, Type::T, BYTES, VAL,                                                 \
   [](const void* p) { return __builtin_bit_cast(tk_uint4, load_pixel_##O##_##T(p)); },    \
   TK_VALUE_##VAL(O, T)},
#include "frame/formats.def"
#undef TK_VALUE_0
#undef TK_VALUE_1
  };
  return formats;
}

}  // namespace tktest
