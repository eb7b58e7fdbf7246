// One sampler setting as a kernel would carry it out: float coordinate ->
// coordinate translation entry -> read entry.
#pragma once

#include <string>

#include "imaging/formats.h"

namespace tkimg {

enum class Address { None, ClampToEdge, Repeat, MirroredRepeat };

struct SamplerSettings {
  Address address;
  bool normalized;
  bool linear;
};

const char* address_name(Address address);  // "NONE", "CLAMP_TO_EDGE", ...
// Parses an addressing mode name; throws usage_error for an unknown one.
Address parse_address(const std::string& name);

class SamplePath {
 public:
  // Throws usage_error for REPEAT or MIRRORED_REPEAT with unnormalized
  // coordinates, which have no translation.
  SamplePath(const SamplerSettings& settings, const Format& format);

  // The translation alone: the corners (both the same texel for nearest)
  // and the weights (zero for nearest) that sample() passes to the read.
  tk_float4 translate(tk_float4 coord, const ImageDescriptor* image, tk_int4* lower, tk_int4* upper) const {
    if (linear_translate_) return linear_translate_(coord, image, lower, upper);
    *lower = *upper = nearest_translate_(coord, image);
    return tk_float4{0.0f, 0.0f, 0.0f, 0.0f};
  }

  tk_float4 sample(tk_float4 coord, const ImageDescriptor* image, const void* base) const {
    if (!linear_translate_) return nearest_read_(nearest_translate_(coord, image), image, base);
    alignas(16) tk_int4 lower, upper;
    tk_float4 weights = linear_translate_(coord, image, &lower, &upper);
    return linear_read_(lower, upper, weights, image, base);
  }

 private:
  using NearestTranslate = tk_int4 (*)(tk_float4, const ImageDescriptor*);
  using LinearTranslate = tk_float4 (*)(tk_float4, const ImageDescriptor*, tk_int4*, tk_int4*);
  NearestTranslate nearest_translate_ = nullptr;
  LinearTranslate linear_translate_ = nullptr;
  NearestRead nearest_read_ = nullptr;
  LinearRead linear_read_ = nullptr;
};

}  // namespace tkimg
