// The float-class image formats and the library entries that serve them.
#pragma once

#include <string>
#include <vector>

#include "texelkit/runtime.h"
#include "texelkit/texelkit.h"

namespace tkimg {

using WriteEntry = void (*)(tk_float4 colour, void* texel);
using LoadEntry = tk_float4 (*)(const void* texel);
using NearestRead = tk_float4 (*)(tk_int4 coord, const ImageDescriptor* image, const void* base);
using LinearRead = tk_float4 (*)(tk_int4 coord0, tk_int4 coord1, tk_float4 weights, const ImageDescriptor* image,
                                 const void* base);

struct Format {
  const char* name;  // e.g. "RGBA_UNORM_INT8"
  int index;         // TEXELKIT_FORMAT_<name> of texelkit/runtime.h
  int bytes;         // texel size
  WriteEntry write;
  LoadEntry load;  // load_pixel: the decoding every read applies
  NearestRead nearest_clamp, nearest_no_clamp;
  LinearRead linear2d_clamp, linear2d_no_clamp;
};

const std::vector<Format>& float_formats();

// The format called `name`, or nullptr.
const Format* find_format(const std::string& name);

// "RGBA_UNORM_INT8, RGBA_UNORM_INT16, ..." for messages.
std::string format_names();

}  // namespace tkimg
