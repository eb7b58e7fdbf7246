// Image files: PNG in and out through libpng (8 or 16 bits a channel),
// JPEG in through stb, both expanded to RGBA rows; "-" is standard input or
// standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tkimg {

struct ImageHeader {
  int width = 0, height = 0;
  int depth = 8;             // bits a channel of the decoded rows: 8 or 16
  const char* kind = "PNG";  // "PNG" or "JPEG", the name used in messages
};

// Opens a PNG or JPEG file and reads its header; the pixels are decoded by
// read(). Every failure throws io_error naming the path, the format and the
// reason ("corrupt PNG: IDAT: CRC error"); a bad CRC in any chunk is an error.
class ImageReader {
 public:
  explicit ImageReader(const std::string& path);
  ~ImageReader();
  const ImageHeader& header() const { return header_; }

  // Calls row(y, samples) for y = 0 .. height - 1 in order, with width * 4
  // samples (R, G, B, A): uint8_t for depth 8, uint16_t for depth 16. Grey,
  // palette and alpha-less images are expanded to RGBA. Holds one decoded
  // row at a time, the whole image for interlaced PNG and for JPEG.
  void read(const std::function<void(int y, const void* samples)>& row);

 private:
  struct Png;
  std::string path_;
  ImageHeader header_;
  FILE* file_ = nullptr;
  bool close_file_ = false;
  std::unique_ptr<Png> png_;
  std::string jpeg_;  // the whole JPEG file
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

  // Writes height rows of width RGBA pixels (uint8_t samples for depth 8,
  // host-order uint16_t for depth 16), row y at first_row + y * stride bytes,
  // as a PNG with zlib level `compression`, compressed in strips of rows on
  // up to `threads` threads, and puts the file in place.
  void write_png(int width, int height, int depth, const uint8_t* first_row, size_t stride, int compression = 6,
                 int threads = 1);

 private:
  std::string path_, target_, temp_;
  int fd_ = -1;
};

// The whole-image form for 8-bit RGBA buffers.
inline void save_png(const std::string& path, int width, int height, const uint8_t* rgba) {
  OutputFile(path).write_png(width, height, 8, rgba, size_t(width) * 4);
}

}  // namespace tkimg
