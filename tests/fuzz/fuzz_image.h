// Shared pieces of the fuzz targets: a reader that turns the fuzz input into
// values, and an image built from it that satisfies the descriptor's
// preconditions and lies against guard pages, with the per-lane reference of
// the bounds test and the texel address.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <type_traits>

#include "support/test_image.h"

namespace tkfuzz {

// Reports the failed condition and aborts, which the fuzzer records as a crash.
#define TKFUZZ_CHECK(cond)                                                              \
  do {                                                                                  \
    if (!(cond)) {                                                                      \
      std::fprintf(stderr, "check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);    \
      std::abort();                                                                     \
    }                                                                                   \
  } while (0)

// Takes bytes from the front of the input; zeros once it is used up.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool empty() const { return p_ == end_; }
  uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
  uint32_t word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(byte()) << (8 * i);
    return v;
  }
  int below(int n) { return byte() % n; }
  // An integer coordinate lane: mostly in or next to [0, size), else any value.
  int32_t coord(int32_t size) {
    uint8_t b = byte();
    return b & 0x80 ? int32_t(word()) : int32_t(b % uint32_t(size + 4)) - 2;
  }
  // A lane inside [0, size).
  int32_t inside(int32_t size) { return int32_t(word() % uint32_t(size)); }
  // A float lane: any bit pattern (NaN, infinities, huge, subnormal), or a
  // small value with a binary fraction, in texel or normalized units.
  float real() {
    uint8_t b = byte();
    if (b < 0x50) return tktest::f32(word());
    return float(int8_t(byte())) / float(1 << (b % 8));
  }
  tk_float4 real4() { return tk_float4{real(), real(), real(), real()}; }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// f(std::integral_constant<int, N>()) for a group size N of 4, 8 or 16 that
// the input chooses.
template <class F>
void with_group_size(Input& in, F f) {
  switch (in.below(3)) {
    case 0: f(std::integral_constant<int, 4>()); break;
    case 1: f(std::integral_constant<int, 8>()); break;
    default: f(std::integral_constant<int, 16>()); break;
  }
}

// A 1D, 2D or 3D image of up to 8 x 6 x 4 texels with padded rows and
// slices. Axes the image lacks have size 1 and pitch 0; maxCoord = size - 1
// and sizeF = size in every lane; boundsMask selects at least the image's
// axes. The texel bytes end flush against a guard page, or begin flush after
// one, as the input chooses, and canary bytes fill the rest of the page on
// the other side (slack_intact); 16-byte texels are 16-byte aligned.
// pixels is the texel base, or, as the input chooses, an address in a guard
// page (decoy()): entries that must not read it are then seen to ignore it.
class Image {
 public:
  Image(Input& in, int texel_bytes, int min_dims = 1, int max_dims = 3) {
    dims_ = min_dims + in.below(max_dims - min_dims + 1);
    int w = 1 + in.below(8), h = dims_ >= 2 ? 1 + in.below(6) : 1, d = dims_ == 3 ? 1 + in.below(4) : 1;
    int pad_unit = texel_bytes == 16 ? 16 : 1;
    uint32_t axes = (1u << (4 * dims_)) - 1;
    const uint32_t masks[] = {axes, axes | 0x0FFF, 0xFFFF};
    uint32_t mask = masks[in.below(3)];
    desc_ = tktest::make_descriptor(w, h, d, texel_bytes, mask, pad_unit * in.below(4), pad_unit * in.below(4));
    if (dims_ < 2) desc_.pitch.y = 0;
    if (dims_ < 3) desc_.pitch.z = 0;
    desc_.pitch.w = int32_t(in.word());  // never used
    int32_t size_w = in.below(3);         // tested only under boundsMask 0xFFFF
    desc_.size.w = size_w;
    desc_.maxCoord.w = size_w - 1;
    desc_.sizeF.w = float(size_w);
    extent_ = size_t((d - 1) * desc_.pitch.z + (h - 1) * desc_.pitch.y + w * texel_bytes);
    buffer_ = std::make_unique<tktest::GuardedBuffer>(extent_, in.below(2) == 0);
    desc_.pixels = in.below(2) ? buffer_->data() : decoy();
  }

  // An address whose every access faults.
  const void* decoy() const { return buffer_->invalid(); }
  void set_pixels(const void* p) { desc_.pixels = p; }
  bool slack_intact() const { return buffer_->slack_intact(); }

  // Texel bytes: the rest of the input, then bytes from a seed it gives.
  void fill(Input& in) {
    std::mt19937 rng(in.word());
    for (size_t i = 0; i < extent_; ++i) base()[i] = in.empty() ? uint8_t(rng()) : in.byte();
  }

  const ImageDescriptor* desc() const { return &desc_; }
  unsigned char* base() const { return buffer_->data(); }
  size_t extent() const { return extent_; }
  int dims() const { return dims_; }
  int32_t size(int axis) const { return desc_.size[axis]; }

  // Reference bounds test: a lane selected by boundsMask below 0 or at least size.
  bool outside(tk_int4 c) const {
    for (int i = 0; i < 4; ++i)
      if (((desc_.boundsMask >> (4 * i)) & 0xF) && (c[i] < 0 || c[i] >= desc_.size[i])) return true;
    return false;
  }
  // Reference address: base + x*pitch.x + y*pitch.y + z*pitch.z modulo 2^32.
  const unsigned char* address(tk_int4 c) const {
    uint32_t a = uint32_t(uintptr_t(base()));
    for (int i = 0; i < 3; ++i) a += uint32_t(c[i]) * uint32_t(desc_.pitch[i]);
    return reinterpret_cast<const unsigned char*>(uintptr_t(a));
  }

 private:
  ImageDescriptor desc_;
  std::unique_ptr<tktest::GuardedBuffer> buffer_;
  size_t extent_;
  int dims_;
};

}  // namespace tkfuzz
