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
//      the filtered rows then down each column. Where the rows come in
//      the output's order and none is translucent (an image without
//      alpha, as stored, CLAMP_TO_EDGE or NONE), each row is stored,
//      decoded and filtered across as it arrives and each output row
//      filtered down once its rows are there: the source image is never
//      held whole.
//    Colour is then divided by alpha again and written through the output
//    format's write entry, into a band of output rows that goes to the
//    sink (set_output) row by row once made: the output image is never
//    held whole.
//
// A grey image (Settings::grey) goes through one channel: stored in and
// written to R formats, its kernels filtering lane 0 of the load entry's
// values alone.
//
// Both steps split the rows over threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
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
  // One channel: the rows are grey samples, `format` an R format of at
  // most 2 bytes, the output R_UNORM_INT8 or R_UNORM_INT16.
  bool grey = false;
};

struct KernelPlan;
class Progress;

class Resizer {
 public:
  // Plans the levels; allocates nothing yet.
  Resizer(const Settings& settings, const ImageHeader& input);
  ~Resizer();

  // The bytes that the source and the output take.
  double storage_bytes() const;
  // The most rows store_rows should be given at once.
  int rows_per_store() const;
  // The output format: R_UNORM_INT8 or R_UNORM_INT16 for grey,
  // RGBA_UNORM_INT16 for depth 16, sRGBA_UNORM_INT8 for an sRGB source
  // format, RGBA_UNORM_INT8 otherwise.
  const Format& output_format() const { return *output_format_; }
  // Whether the rows are filtered as they arrive (store_rows).
  bool streams() const { return streams_; }
  // Whether the linear filter reduces an axis, filtered by area there.
  bool reduces() const { return settings_.filter == Filter::Linear && (area_x_ || area_y_); }
  // The size of the source once turned as the orientation says.
  int source_width() const { return source_width_; }
  int source_height() const { return source_height_; }

  // Where the output rows go, each once, in order from the top, as they
  // are made (texels of output_format(), valid during the call); the output
  // is held a band of rows at a time, never whole. Set before allocate().
  void set_output(const OutputFile::RowSink& sink) { sink_ = sink; }
  // Allocates the images (the source's memory is committed as the rows
  // arrive); throws io_error when memory runs out.
  void allocate();
  // Stores `count` decoded rows from first_y on (depth-8 or depth-16 RGBA
  // samples, or grey ones, row i at samples + i * stride), split over the
  // threads, and filters what they complete where rows are filtered as
  // they arrive. The rows are those of the file, before the orientation.
  void store_rows(int first_y, int count, const uint8_t* samples, size_t stride);
  // Samples the source into the output (what the stored rows have not).
  void run();
  // One decoded row of the file stored through the format's write entry
  // (or the tables it filled): the first texel at `out`, each next one
  // `step` bytes on; translucent is set when a stored alpha is below 1.
  void store_row_to(const void* samples, uint8_t* out, ptrdiff_t step, bool& translucent) const;
  // Frees the source once run() is done with it.
  void release_source();

  // Time spent in store_rows and in run, less the sink's.
  double store_seconds() const { return store_seconds_; }
  double filter_seconds() const { return filter_seconds_; }

  // Makes output rows first .. first + count - 1 a band at a time:
  // make(worker, y, texels) on the threads (runs of up to `batch`
  // consecutive rows each), then each band's rows to the sink in order.
  void emit_rows(int first, int count, int batch, const std::function<void(int, int, uint8_t*)>& make);

  class Stream;  // the kernels on rows as they arrive

 private:
  void store_row(int y, const void* samples);
  int band_rows() const;
  template <class Code>
  void store_from_table(const uint8_t* in, uint8_t* out, ptrdiff_t step, bool& translucent) const;
  void run_reads();
  template <class Pixel>
  void run_kernels();
  void start_stream_or_kernels();
  void plan_for_opacity(bool translucent);
  tk_float4 border_colour() const;

  Settings settings_;
  ImageHeader input_;
  const Format* output_format_;
  int source_width_, source_height_;
  bool area_x_, area_y_;  // the axes filtered by area taps
  bool streams_;          // rows filtered as they arrive (Stream)
  std::atomic<bool> translucent_{false};  // a stored alpha below 1: the output divides by alpha
  std::unique_ptr<TexelImage> source_;
  std::unique_ptr<TexelImage> output_;  // a band of output rows
  OutputFile::RowSink sink_;
  // The store of 8-bit samples in 8- or 16-bit RGBA orders: the stored
  // code of colour code c under alpha a at [a * 256 + c], of alpha a at
  // [65536 + a]; empty where the store goes pixel by pixel.
  std::vector<uint8_t> byte_table_;
  std::vector<uint16_t> short_table_;
  bool opaque_copies_ = false;  // the byte table maps opaque codes to themselves
  // The store of 16-bit samples in RGBA_UNORM_INT16: the stored code of
  // colour code c under an alpha of 1 at [c], of that alpha at [65536].
  std::vector<uint16_t> opaque_table_;
  // The store of grey samples: the stored texel of code c at [c * bytes].
  std::vector<uint8_t> grey_table_;
  std::vector<float> decoded_;  // code -> channel value, 256 or 65536 entries
  std::unique_ptr<KernelPlan> plan_;
  std::unique_ptr<Progress> progress_;
  std::unique_ptr<Stream> stream_;
  double store_seconds_ = 0, filter_seconds_ = 0, sink_seconds_ = 0;
};

}  // namespace tkresample
