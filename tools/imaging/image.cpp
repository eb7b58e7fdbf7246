#include "imaging/image.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>

#include "imaging/failure.h"

namespace tkimg {

void TexelImage::FreeTexels::operator()(uint8_t* p) const { std::free(p); }

TexelImage::TexelImage(const Format& format, int width, int height)
    : format_(format), width_(width), height_(height), row_bytes_(size_t(width) * format.bytes) {
  // 16-byte texels are read and written with aligned vector accesses.
  size_t bytes = storage_bytes(format, width, height);
  // Large images on huge pages where the system offers them: a fraction of
  // the page faults that first touching the texels costs otherwise.
  constexpr size_t kHugePage = 2 << 20;
  if (bytes >= 2 * kHugePage) {
    bytes = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    texels_.reset(static_cast<uint8_t*>(std::aligned_alloc(kHugePage, bytes)));
    if (texels_) madvise(texels_.get(), bytes, MADV_HUGEPAGE);
  } else {
    texels_.reset(static_cast<uint8_t*>(std::aligned_alloc(16, bytes ? bytes : 16)));
  }
  if (!texels_) throw io_error("out of memory for a " + std::to_string(width) + "x" + std::to_string(height) + " " +
                               format.name + " image");
  first_ = texels_.get();

  descriptor_.reset(new ImageDescriptor);
  std::memset(descriptor_.get(), 0, sizeof(ImageDescriptor));
  if (texelkit_fill_descriptor(descriptor_.get(), format.index, 2, size_t(width), size_t(height), 1, row_bytes_, 0,
                               first_) != TEXELKIT_OK)
    throw io_error("no " + std::string(format.name) + " image of " + std::to_string(width) + "x" + std::to_string(height) +
                   " texels");
}

}  // namespace tkimg
