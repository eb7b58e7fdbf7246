// Shared test fixtures: descriptors, guarded buffers and bit helpers.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "texelkit/texelkit.h"

namespace tktest {

inline uint32_t u32(float f) { uint32_t u; std::memcpy(&u, &f, 4); return u; }
inline float f32(uint32_t u) { float f; std::memcpy(&f, &u, 4); return f; }

// Lane-wise bit patterns of a vector, for exact comparisons.
template <class V>
inline bool same_bits(V a, V b) { return std::memcmp(&a, &b, sizeof a) == 0; }

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Same bits in every lane, or NaN on both sides: the payload of a NaN made
// from two NaN operands depends on operand order, which nothing fixes.
inline bool same_lane(float a, float b) { return u32(a) == u32(b) || (std::isnan(a) && std::isnan(b)); }
inline bool same_floats(tk_float4 a, tk_float4 b) {
  for (int i = 0; i < 4; ++i)
    if (!same_lane(a[i], b[i])) return false;
  return true;
}

// Float to int32 of an integral value as the translations convert: NaN and
// anything outside the int32 range give INT32_MIN.
inline int32_t convert_integral(float v) {
  if (std::isnan(v) || v >= 2147483648.0f || v < -2147483648.0f) return INT32_MIN;
  return int32_t(v);
}

// A descriptor for a w x h x d image of `texel` bytes per texel with rows
// padded by `row_pad` bytes and slices by `slice_pad` bytes.
inline ImageDescriptor make_descriptor(int w, int h, int d, int texel, uint32_t bounds_mask,
                                       int row_pad = 0, int slice_pad = 0, const void* pixels = nullptr) {
  ImageDescriptor image;
  std::memset(&image, 0xA5, sizeof image);  // bytes the library must not read hold garbage
  int row = w * texel + row_pad;
  int slice = row * h + slice_pad;
  image.pixels = pixels;
  image.size = tk_int4{w, h, d, 0};
  image.maxCoord = tk_int4{w - 1, h - 1, d - 1, -1};
  image.pitch = tk_int4{texel, row, slice, 0};
  image.sizeF = tk_float4{float(w), float(h), float(d), 0.0f};
  image.boundsMask = bounds_mask;
  return image;
}

// Memory with inaccessible pages on both sides. `at_end` places the usable
// bytes flush against the trailing guard page, so one byte too far faults;
// otherwise they start flush after the leading one. The slack between the
// bytes and the other guard page holds canary bytes: slack_intact() tells
// whether a stray store has hit them.
class GuardedBuffer {
 public:
  static constexpr unsigned char kCanary = 0xC5;

  explicit GuardedBuffer(size_t bytes, bool at_end = true) : bytes_(bytes) {
    page_ = size_t(sysconf(_SC_PAGESIZE));
    body_ = (bytes + page_ - 1) / page_ * page_;
    total_ = body_ + 2 * page_;
    base_ = static_cast<unsigned char*>(mmap(nullptr, total_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(base_ + page_, body_, PROT_READ | PROT_WRITE);
    data_ = base_ + page_ + (at_end ? body_ - bytes : 0);
    std::memset(base_ + page_, kCanary, body_);
  }
  ~GuardedBuffer() { munmap(base_, total_); }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  unsigned char* data() const { return data_; }
  size_t size() const { return bytes_; }
  // An address inside the leading guard page: any access through it faults.
  const void* invalid() const { return base_; }
  // Every byte of the accessible pages outside [data, data + size) still
  // holds the canary.
  bool slack_intact() const {
    const unsigned char* body = base_ + page_;
    for (const unsigned char* p = body; p < body + body_; ++p)
      if ((p < data_ || p >= data_ + bytes_) && *p != kCanary) return false;
    return true;
  }

 private:
  size_t bytes_, page_, body_, total_;
  unsigned char* base_;
  unsigned char* data_;
};

}  // namespace tktest
