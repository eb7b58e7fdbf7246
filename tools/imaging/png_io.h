// Image files: PNG in and out through libpng (8 or 16 bits a channel), JPEG
// in and out through libjpeg, decoded into batches of rows expanded to RGBA;
// "-" is standard input or standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tkimg {

// A pixel density: pixels per metre on each axis, or only their ratio.
struct Density {
  unsigned x = 0, y = 0;  // 0: none given
  bool per_metre = false;
};

struct ImageHeader {
  int width = 0, height = 0;  // as stored, before the orientation
  int depth = 8;              // bits a channel of the decoded rows: 8 or 16
  int channels = 4;           // of the file: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
  const char* kind = "PNG";   // "PNG" or "JPEG", the name used in messages
  int orientation = 1;        // the EXIF orientation, 1 to 8 (1: as stored)
  std::string icc;            // the ICC profile, empty when none
  Density density;
};

// What an input may claim or take before it is refused.
struct ReadLimits {
  long long max_pixels = 89478485;  // width x height of the header
};

// Opens a PNG or JPEG file and reads its header; the pixels are decoded by
// read(). Every failure throws io_error naming the file, the format and the
// reason ("corrupt PNG: tEXt: CRC error", "corrupt JPEG: truncated at byte
// 1234"); a bad CRC in any chunk is an error, and so is any JPEG warning. A
// header over the pixel limit is refused before anything is allocated; the
// file is read through a byte limit that the header sets (the encoded size
// of an image is bounded by its pixels), so an endless input stops early.
class ImageReader {
 public:
  ImageReader(const std::string& path, const ReadLimits& limits = ReadLimits());
  ~ImageReader();
  const ImageHeader& header() const { return header_; }

  // Decodes the rows in order into batches of up to `batch` rows and calls
  // rows(first_y, count, samples, stride) for each, row first_y + i at
  // samples + i * stride bytes, each of width * 4 samples (R, G, B, A):
  // uint8_t for depth 8, uint16_t for depth 16. Grey, palette and
  // alpha-less images are expanded to RGBA; with `grey` a one-channel image
  // (header().channels == 1) comes as width grey samples a row instead.
  // The batch is the reader's memory, written again for the next one;
  // beside it the reader holds one row of the file (the whole image for
  // interlaced PNG).
  using Rows = std::function<void(int first_y, int count, const void* samples, size_t stride)>;
  void read(int batch, const Rows& rows, bool grey = false);

  // The input: a FILE read through a byte count and limit.
  struct Input {
    FILE* file = nullptr;
    unsigned long long consumed = 0, limit = 0;
    // Up to n bytes; fewer only at the end of the input. Throws nothing:
    // *over is set when the limit is reached.
    size_t read(void* buffer, size_t n, bool* over);
  };
  struct Jpeg;  // the JPEG decoder's state (decoders.h)

 private:
  struct Png;
  void open_png();
  void open_jpeg();
  void read_png(int batch, const Rows& rows, bool grey);
  void read_jpeg(int batch, const Rows& rows, bool grey);
  void check_pixels();
  [[noreturn]] void fail(const std::string& reason) const;

  std::string path_;
  ReadLimits limits_;
  ImageHeader header_;
  Input input_;
  bool close_file_ = false;
  std::unique_ptr<Png> png_;
  std::unique_ptr<Jpeg> jpeg_;
};

// The EXIF orientation (1 to 8) of a TIFF-structured EXIF block (from "II"
// or "MM" on), 1 when it has none or the block is damaged.
int exif_orientation(const uint8_t* data, size_t size);

// What goes into the file beside the pixels.
struct PngOptions {
  int channels = 4;  // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
  int compression = 6;
  // A higher level for dense data (compressing 12 times over or more, as
  // flat colour and transparency do) and for images of at most 128 KiB of
  // data, or 0: the level alone. Each strip takes it when the strips
  // before it were dense (the first: when it proves dense at the level).
  int dense_compression = 0;
  int threads = 1;
  std::string icc;  // an ICC profile to embed (iCCP), or none
  Density density;  // a pHYs chunk when given
  // Samples a pixel of the rows given: 4 (RGBA) or 1 (grey, of any
  // channels: R, G and B equal, alpha the maximum).
  int samples = 4;
};

// The destination of a PNG, checked when it is opened, before any work:
// "-" is standard output; a symbolic link is followed to its target, as cp
// does; an existing target must be a writable regular file. Other outputs
// are written to a temporary file in the target's directory, created here,
// given the existing target's mode (or the mode a new file would get) and
// renamed over the target only once complete. The temporary file is removed
// when the write fails, when the object is destroyed before commit, and on
// SIGINT or SIGTERM.
class OutputFile {
 public:
  explicit OutputFile(const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool is_stdout() const { return fd_ == 1; }
  const std::string& path() const { return path_; }

  // Takes one row of the image, in order from the top.
  using RowSink = std::function<void(const uint8_t* row)>;
  // Writes a PNG of options.channels channels from height rows of width
  // RGBA pixels (or grey ones, options.samples; uint8_t samples for depth
  // 8, host-order uint16_t for depth 16; grey is the luma of R, G and B,
  // which is R itself where they are equal) that `produce` hands to the
  // sink it is given, and puts the file in place. The rows are filtered and
  // compressed as they arrive, in strips on options.threads threads: the
  // image is never held. A pixel of alpha 0 is written with colour 0. An
  // exception from `produce` leaves no file.
  void write_png(int width, int height, int depth, const PngOptions& options,
                 const std::function<void(const RowSink&)>& produce);
  // The same from rows in memory, row y at first_row + y * stride bytes.
  void write_png(int width, int height, int depth, const uint8_t* first_row, size_t stride,
                 const PngOptions& options);
  void write_png(int width, int height, int depth, const uint8_t* first_row, size_t stride) {
    write_png(width, height, depth, first_row, stride, PngOptions());
  }
  // The same rows as a baseline JPEG through libjpeg at `quality` (1 to
  // 100): grey for 1 or 2 channels, else YCbCr; alpha is dropped, 16-bit
  // samples rounded to 8 bits; the ICC profile (APP2) and the density
  // (JFIF) go with it.
  void write_jpeg(int width, int height, int depth, const uint8_t* first_row, size_t stride,
                  const PngOptions& options, int quality);

 private:
  // Runs encode on the output stream (it returns the reason of a failure,
  // or nothing), flushes, syncs and renames the file into place.
  void commit(const std::function<std::string(FILE*)>& encode);
  std::string path_, target_, temp_;
  int fd_ = -1;
};

// The whole-image form for 8-bit RGBA buffers.
inline void save_png(const std::string& path, int width, int height, const uint8_t* rgba) {
  OutputFile(path).write_png(width, height, 8, rgba, size_t(width) * 4);
}

}  // namespace tkimg
