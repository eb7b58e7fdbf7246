// A 2D image in one of the float-class formats, with the descriptor a
// runtime would fill for it.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/formats.h"

namespace tkimg {

class TexelImage {
 public:
  // The texels start undefined. Throws io_error when the storage cannot be
  // allocated.
  TexelImage(const Format& format, int width, int height);

  const Format& format() const { return format_; }
  int width() const { return width_; }
  int height() const { return height_; }
  const ImageDescriptor* descriptor() const { return descriptor_.get(); }
  const void* base() const { return first_; }
  size_t row_bytes() const { return row_bytes_; }
  uint8_t* texel(int x, int y) { return first_ + size_t(y) * row_bytes_ + size_t(x) * format_.bytes; }
  const uint8_t* texel(int x, int y) const { return first_ + size_t(y) * row_bytes_ + size_t(x) * format_.bytes; }
  // The bytes the texels of a width x height image take.
  static size_t storage_bytes(const Format& format, int width, int height) {
    return (size_t(width) * format.bytes * size_t(height) + 15) & ~size_t(15);
  }

  // Stores a colour through the format's write entry.
  void write(int x, int y, tk_float4 colour) { format_.write(colour, texel(x, y)); }

 private:
  struct FreeTexels {
    void operator()(uint8_t* p) const;
  };
  const Format& format_;
  int width_, height_;
  size_t row_bytes_;
  std::unique_ptr<uint8_t[], FreeTexels> texels_;  // the allocation
  uint8_t* first_;                                 // its first texel
  std::unique_ptr<ImageDescriptor> descriptor_;
};

}  // namespace tkimg
