// The kernels of pipeline_kernels.cl through the README's kernel-side
// pipeline (texelkit.bc linked in, optimized, no entry call left: see
// no_entry_calls.sh) against the same kernels calling the shared library:
// every result byte for byte the same, on random images and inputs.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "bitcode/pipeline_kernels.h"
#include "support/test_image.h"

namespace {

using Kernel = void (*)(const ImageDescriptor* image, const ImageDescriptor* ro, const ImageDescriptor* wo,
                        const ImageDescriptor* rw, const unsigned char* base, const tk_float4* in, unsigned char* out);

#define TK_DECLARE(name) void call_##name(const ImageDescriptor*, const ImageDescriptor*, const ImageDescriptor*, \
                                          const ImageDescriptor*, const unsigned char*, const tk_float4*,        \
                                          unsigned char*);                                                       \
                         void linked_##name(const ImageDescriptor*, const ImageDescriptor*, const ImageDescriptor*, \
                                            const ImageDescriptor*, const unsigned char*, const tk_float4*,      \
                                            unsigned char*);
extern "C" {
TK_PIPELINE_KERNELS(TK_DECLARE)
}

struct Case {
  const char* name;
  Kernel call, linked;
};
#define TK_CASE(name) {#name, call_##name, linked_##name},
const Case kCases[] = {TK_PIPELINE_KERNELS(TK_CASE)};

// A 7x5x3 image of 16-byte texel slots, padded rows and slices, every format
// reading its first bytes of a slot. The bytes are random but hold no NaN
// as a float or half (the payload of a NaN from two NaN operands depends on
// their order, which an optimizer may swap in the caller's code).
constexpr int kW = 7, kH = 5, kD = 3, kTexel = 16, kRowPad = 16, kSlicePad = 32;
constexpr size_t kImageBytes = size_t(kW * kTexel + kRowPad) * kH * kD + size_t(kSlicePad) * kD;

void fill_inputs(std::mt19937& rng, unsigned char* pixels, tk_float4* in) {
  for (size_t b = 0; b < kImageBytes; b += 4) {
    uint32_t word = uint32_t(rng()) & 0xBFFFBFFFu;
    std::memcpy(pixels + b, &word, 4);
  }
  std::uniform_real_distribution<float> around(-0.3f, 1.3f), colour(-0.2f, 1.2f);
  const float special[] = {tktest::kNaN, tktest::kInf, -tktest::kInf, -0.0f, 0.5f, 1e9f, -1e9f, 1.0f};
  for (int i = 0; i < TK_PIPELINE_ITEMS; ++i) {
    in[TK_PIPELINE_COORDS + i] = tk_float4{around(rng), around(rng), around(rng), around(rng)};
    tk_float4 c = {colour(rng), colour(rng), colour(rng), colour(rng)};
    if (i % 4 == 3) c[i / 4 % 4] = special[i / 4 % 8];
    in[TK_PIPELINE_COLOURS + i] = c;
  }
  for (int i = TK_PIPELINE_WORDS; i < TK_PIPELINE_IN_VECTORS; ++i)
    in[i] = __builtin_bit_cast(tk_float4, tk_uint4{uint32_t(rng()), uint32_t(rng()), uint32_t(rng()), uint32_t(rng())});
}

TEST(LinkedKernels, EveryResultEqualsTheCallPath) {
  tktest::GuardedBuffer pixels(kImageBytes, false), call_out(TK_PIPELINE_OUT_BYTES), linked_out(TK_PIPELINE_OUT_BYTES);
  alignas(16) static tk_float4 in[TK_PIPELINE_IN_VECTORS];
  const ImageDescriptor image =
      tktest::make_descriptor(kW, kH, kD, kTexel, 0x0FFF, kRowPad, kSlicePad, pixels.data());
  std::mt19937 rng(15);
  for (int round = 0; round < 20; ++round) {
    fill_inputs(rng, pixels.data(), in);
    for (const Case& c : kCases) {
      std::memset(call_out.data(), 0xA5, call_out.size());
      std::memset(linked_out.data(), 0xA5, linked_out.size());
      c.call(&image, &image, &image, &image, pixels.data(), in, call_out.data());
      c.linked(&image, &image, &image, &image, pixels.data(), in, linked_out.data());
      ASSERT_NE(call_out.data()[0] | call_out.data()[1] << 8, 0xA5A5) << c.name << " wrote nothing";
      for (size_t slot = 0; slot < TK_PIPELINE_OUT_BYTES / 16; ++slot)
        ASSERT_EQ(std::memcmp(call_out.data() + 16 * slot, linked_out.data() + 16 * slot, 16), 0)
            << c.name << ", round " << round << ": result " << slot << " differs";
    }
  }
}

}  // namespace
