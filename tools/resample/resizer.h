// The resize pipeline of texelkit-resample, every texel stored through the
// library's write entries (8-bit sources through a table those entries
// filled) and every filtered value taken from its load or read entries:
//
// 1. store: each decoded row goes into the source image in the chosen
//    format, turned as the EXIF orientation says, colour premultiplied by
//    alpha (unless the alpha is kept as stored), sRGB formats decoding
//    8-bit codes to linear light first;
// 2. sample, by the filter:
//    - nearest: the output pixel centre translated by the sampler's
//      translation entry (once per column and once per row: the entries
//      act on each coordinate lane alone), then the nearest read;
//    - linear: on an axis that is magnified (or kept) the translation
//      entry's corners and weight, on a reduced axis the area (box) taps
//      of the texels the output pixel overlaps, two neighbours at a time.
//      Every pair of a column with every pair of a row is one 2D linear
//      read of the library, its weights placing it between the pair's
//      texels; the reads are summed with the products of the pairs'
//      shares. A magnification is so one bilinear read;
//    - box: the area taps on both axes, read as for linear;
//    - bilinear, bicubic, lanczos3: separable kernels whose weights the
//      tool computes, the kernel widened by the factor on a reduced axis
//      (antialiasing, as the common tools do); texels decoded by the
//      format's load entry a row at a time, filtered across the row, and
//      the filtered rows then down each column.
//    Colour is then divided by alpha again and written through the output
//    format's write entry.
//
// Both steps split the rows over threads.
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


enum class Filter { Nearest, Linear, Box, Bilinear, Bicubic, Lanczos3 };

struct Settings {
  const Format* format;  // the format the source is stored in
  int width, height;     // output size
  Filter filter;
  Address address;
  bool premultiply;  // filter colour premultiplied by alpha
  int depth;         // output bits a channel: 8 or 16
  int threads;
  bool progress;  // report progress on stderr
  int orientation;  // the EXIF orientation the store applies, 1 to 8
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
  // Whether the linear filter reduces an axis, filtered by area there.
  bool reduces() const { return settings_.filter == Filter::Linear && (area_x_ || area_y_); }
  // The size of the source once turned as the orientation says.
  int source_width() const { return source_width_; }
  int source_height() const { return source_height_; }

  // Allocates the images (their memory is committed as the rows arrive and
  // the output rows are written); throws io_error when memory runs out.
  void allocate();
  // Stores `count` decoded rows from first_y on (depth-8 or depth-16 RGBA
  // samples, row i at samples + i * stride), split over the threads.
  // The rows are those of the file, before the orientation.
  void store_rows(int first_y, int count, const uint8_t* samples, size_t stride);
  // Samples the source into the output.
  void run();
  TexelImage& output() { return *output_; }
  // Frees the source once run() is done with it.
  void release_source() { source_.reset(); }

  double store_seconds() const { return store_seconds_; }  // time spent in store_rows

 private:
  void store_row(int y, const void* samples);
  template <class Code>
  void store_from_table(const uint8_t* in, uint8_t* out, ptrdiff_t step, bool& translucent);
  void run_reads();
  void run_kernels();

  Settings settings_;
  ImageHeader input_;
  const Format* output_format_;
  int source_width_, source_height_;
  bool area_x_, area_y_;  // the axes filtered by area taps
  std::atomic<bool> translucent_{false};  // a stored alpha below 1: the output divides by alpha
  std::unique_ptr<TexelImage> source_;
  std::unique_ptr<TexelImage> output_;
  // The store of 8-bit samples in 8- or 16-bit RGBA orders: the stored
  // code of colour code c under alpha a at [a * 256 + c], of alpha a at
  // [65536 + a]; empty where the store goes pixel by pixel.
  std::vector<uint8_t> byte_table_;
  std::vector<uint16_t> short_table_;
  bool opaque_copies_ = false;  // the byte table maps opaque codes to themselves
  std::vector<float> decoded_;  // code -> channel value, 256 or 65536 entries
  double store_seconds_ = 0;
};

}  // namespace tkresample
