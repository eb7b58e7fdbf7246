// The resize pipeline of texelkit-resample, every texel stored through the
// library's write entries (8-bit RGBA sources through a table those entries
// filled) and every filtered value taken from its reads (a magnification
// inside the image from its load and blend entries, the reads' arithmetic):
//
// 1. store: each decoded row goes into the source image in the chosen
//    format, colour premultiplied by alpha (unless the alpha is kept as
//    stored), sRGB formats decoding 8-bit codes to linear light first;
// 2. sample: on an axis that is magnified (or kept), the output pixel
//    centre is translated by the sampler's translation entry (once per
//    column and once per row: the entries act on each coordinate lane
//    alone); on an axis that is reduced, the output pixel covers r = in /
//    out source texels and its taps are the area (box) weights of the
//    texels it overlaps, taken two neighbours at a time. Every pair of a
//    column with every pair of a row is one 2D linear read of the library,
//    its weights placing it between the pair's texels; the reads are summed
//    with the products of the pairs' shares. A magnification is so one
//    bilinear read, a reduction by r about (r / 2 + 1)^2 reads. Colour is
//    then divided by alpha again and written through the output format's
//    write entry.
//
// Step 2 splits the rows over threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/image.h"
#include "imaging/png_io.h"
#include "imaging/sampler.h"

namespace tkresample {

using namespace tkimg;


struct Settings {
  const Format* format;  // the format the source is stored in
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

  // The bytes that the source and the output take.
  double storage_bytes() const;
  // The output format: RGBA_UNORM_INT16 for depth 16, sRGBA_UNORM_INT8 for
  // an sRGB source format, RGBA_UNORM_INT8 otherwise.
  const Format& output_format() const { return *output_format_; }
  // Whether the output is reduced on an axis, filtered by area there.
  bool reduces() const { return reduce_x_ || reduce_y_; }

  // Allocates the images, the source's memory touched on all threads;
  // throws io_error when memory runs out.
  void allocate();
  // Stores `count` decoded rows from first_y on (depth-8 or depth-16 RGBA
  // samples, row i at samples + i * stride), split over the threads.
  void store_rows(int first_y, int count, const uint8_t* samples, size_t stride);
  // Samples the source into the output.
  void run();
  TexelImage& output() { return *output_; }

  double store_seconds() const { return store_seconds_; }  // time spent in store_rows

 private:
  void store_row(int y, const void* samples);

  Settings settings_;
  ImageHeader input_;
  const Format* output_format_;
  bool reduce_x_, reduce_y_;
  std::atomic<bool> translucent_{false};  // a stored alpha below 1: the output divides by alpha
  std::unique_ptr<TexelImage> source_;
  std::unique_ptr<TexelImage> output_;
  // The 8-bit store: byte of colour code c under alpha a at [a * 256 + c],
  // of alpha a at [65536 + a]; empty where the store goes pixel by pixel.
  std::vector<uint8_t> byte_table_;
  bool opaque_copies_ = false;  // the table maps opaque codes to themselves
  std::vector<float> decoded_;  // code -> channel value, 256 or 65536 entries
  double store_seconds_ = 0;
};

}  // namespace tkresample
