#include "imaging/formats.h"

namespace tkimg {

const std::vector<Format>& float_formats() {
  static const std::vector<Format> formats = {
#define TKIMG_FORMAT(F, BYTES)                                                                      \
  {#F, BYTES, write_sample_##F, read_sample_NEAREST_CLAMP_##F, read_sample_NEAREST_NO_CLAMP_##F, \
   read_sample_LINEAR2D_CLAMP_##F, read_sample_LINEAR2D_NO_CLAMP_##F},
#include "imaging/float_formats.def"
  };
  return formats;
}

const Format* find_format(const std::string& name) {
  for (const Format& format : float_formats())
    if (name == format.name) return &format;
  return nullptr;
}

std::string format_names() {
  std::string names;
  for (const Format& format : float_formats()) names += (names.empty() ? "" : ", ") + std::string(format.name);
  return names;
}

}  // namespace tkimg
