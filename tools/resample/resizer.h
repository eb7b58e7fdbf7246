// The resize pipeline of texelkit-resample, every texel stored through the
// library's write entries and every filtered value taken from its reads:
//
// 1. store: each decoded row goes into the source image in the chosen
//    format, colour premultiplied by alpha (unless the alpha is kept as
//    stored), sRGB formats decoding 8-bit codes to linear light first;
// 2. reduce (linear filter, downscaling only): while an axis is still at
//    least twice the output, a level half its size is made by 2x2 (or 2x1)
//    box averages, each one linear read at the texel corner shared by the
//    four (weights 0.5); an odd last texel is paired with itself;
// 3. sample: every output pixel is one read of the last level at the pixel
//    centre under the sampler's filter and addressing mode (the
//    translation entries run once per column and once per row: they act on
//    each lane alone), colour divided by alpha again and written through
//    the output format's write entry.
//
// Steps 2 and 3 split the rows over threads.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "imaging/image.h"
#include "imaging/png_io.h"
#include "imaging/sampler.h"

namespace tkresample {

using namespace tkimg;

class Progress;

struct Settings {
  const Format* format;  // the source and level format
  int width, height;     // output size
  bool linear;           // linear filter (with the reduction) or nearest
  Address address;
  bool premultiply;  // filter colour premultiplied by alpha
  int depth;         // output bits a channel: 8 or 16
  int threads;
  bool progress;  // report progress on stderr
};

class Resizer {
 public:
  // Plans the levels; allocates nothing yet.
  Resizer(const Settings& settings, const ImageHeader& input);

  // The bytes that the source, the levels and the output take.
  size_t storage_bytes() const;
  // The output format: RGBA_UNORM_INT16 for depth 16, sRGBA_UNORM_INT8 for
  // an sRGB source format, RGBA_UNORM_INT8 otherwise.
  const Format& output_format() const { return *output_format_; }
  int levels() const { return int(sizes_.size()) - 1; }

  // Allocates the images; throws io_error when memory runs out.
  void allocate();
  // Stores decoded row y (depth-8 or depth-16 RGBA samples).
  void store_row(int y, const void* samples);
  // Reduces and samples into the output.
  void run();
  TexelImage& output() { return *output_; }

  double store_seconds() const { return store_seconds_; }  // time spent in store_row

 private:
  struct Size {
    int width, height;
    double extent_x, extent_y;  // the source's extent in this level's texels
    bool half_x, half_y;        // halved from the level before on x, on y
  };
  void reduce(const TexelImage& from, TexelImage& to, const Size& size);
  void sample(const TexelImage& from, const Size& size);

  Settings settings_;
  ImageHeader input_;
  const Format* output_format_;
  std::vector<Size> sizes_;  // level 0 is the source
  std::vector<std::unique_ptr<TexelImage>> levels_;
  std::unique_ptr<TexelImage> output_;
  // The 8-bit store: byte of colour code c under alpha a at [a * 256 + c],
  // of alpha a at [65536 + a]; empty where the store goes pixel by pixel.
  std::vector<uint8_t> byte_table_;
  std::vector<float> decoded_;  // code -> channel value, 256 or 65536 entries
  double store_seconds_ = 0;
  Progress* progress_ = nullptr;  // during run()
};

}  // namespace tkresample
