#include "imaging/formats.h"

namespace tkimg {

const std::vector<Format>& float_formats() {
  static const std::vector<Format> formats = {
#define TKIMG_FLOAT_CLASS_0(...)
#define TKIMG_FLOAT_CLASS_1(...) __VA_ARGS__
#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA)                                         \
  TKIMG_FLOAT_CLASS_##LIN({#O "_" #T, TEXELKIT_FORMAT_##O##_##T, BYTES, write_sample_##O##_##T, load_pixel_##O##_##T,                 \
                          read_sample_NEAREST_CLAMP_##O##_##T,                                             \
                          read_sample_NEAREST_NO_CLAMP_##O##_##T, read_sample_LINEAR2D_CLAMP_##O##_##T, \
                          read_sample_LINEAR2D_NO_CLAMP_##O##_##T},)
#include "texelkit/formats.def"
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
