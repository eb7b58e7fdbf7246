// Entries the runtime binds where no real work is wanted: the trap for image
// functions that were never bound, the UNDEFINED stand-ins that yield zeros,
// an empty function and three identity conversions. None of them reads a
// descriptor or image memory.
#include <immintrin.h>

#include <cstdio>

#include "frame/export.h"
#include "frame/vectors.h"
#include "texelkit/texelkit.h"

TK_API void trap_function(void) {
  puts("***Runtime error: reached an uninitialized image function***");
  // With standard output on a pipe or a file the line sits in the stdio
  // buffer, and the trap would end the process before it is written.
  fflush(stdout);
  __builtin_debugtrap();  // int3: SIGTRAP; returns normally if a handler resumes
}

TK_API int4 read_sample_UNDEFINED_QUAD_INT(int4, const ImageDescriptor*, const void*) { return int4{0, 0, 0, 0}; }

TK_API float4 read_sample_UNDEFINED_QUAD_FLOAT(int4, const ImageDescriptor*, const void*) {
  return float4{0.0f, 0.0f, 0.0f, 0.0f};
}

namespace {

// Zeroes N 32-bit lanes behind each channel pointer. The stores are
// unaligned: these entries stand in for every SoA read, and most of those
// promise their caller only 4-byte aligned outputs.
template <int N, class U>
void zero_channels(U* r, U* g, U* b, U* a) {
  U* channels[] = {r, g, b, a};
  for (U* p : channels) {
    if constexpr (N == 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_setzero_si128());
    } else {
      for (int half = 0; half < N / 8; ++half)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p) + half, _mm256_setzero_si256());
    }
  }
}

}  // namespace

// image, x, y and base only reach the checked library's check.
TK_API void soa4_read_sample_UNDEFINED_QUAD_INT([[maybe_unused]] const ImageDescriptor* image,
                                                [[maybe_unused]] int4 x, [[maybe_unused]] int4 y,
                                                [[maybe_unused]] const void* base, uint4* outR, uint4* outG,
                                                uint4* outB, uint4* outA) {
  TK_CHECK(soa4_read_sample_UNDEFINED_QUAD_INT, image, x, y, base, outR, outG, outB, outA);
  zero_channels<4>(outR, outG, outB, outA);
}

TK_API void soa8_read_sample_UNDEFINED_QUAD_INT([[maybe_unused]] const ImageDescriptor* image,
                                                [[maybe_unused]] int8 x, [[maybe_unused]] int8 y,
                                                [[maybe_unused]] const void* base, uint8* outR, uint8* outG,
                                                uint8* outB, uint8* outA) {
  TK_CHECK(soa8_read_sample_UNDEFINED_QUAD_INT, image, x, y, base, outR, outG, outB, outA);
  zero_channels<8>(outR, outG, outB, outA);
}

TK_API void soa16_read_sample_UNDEFINED_QUAD_INT([[maybe_unused]] const ImageDescriptor* image,
                                                 [[maybe_unused]] int16 x, [[maybe_unused]] int16 y,
                                                 [[maybe_unused]] const void* base, uint16* outR, uint16* outG,
                                                 uint16* outB, uint16* outA) {
  TK_CHECK(soa16_read_sample_UNDEFINED_QUAD_INT, image, x, y, base, outR, outG, outB, outA);
  zero_channels<16>(outR, outG, outB, outA);
}

TK_API int4 trans_coord_float_UNDEFINED(float4, const ImageDescriptor*) { return int4{0, 0, 0, 0}; }

// Writes nothing through out0 or out1.
TK_API float4 trans_coord_float_float_UNDEFINED(float4, const ImageDescriptor*, int4*, int4*) {
  return float4{0.0f, 0.0f, 0.0f, 0.0f};
}

TK_API void dummyFnc(void) {}

// A sampler is the same 32 bits as the integer that initializes it, and a
// pipe handle is the address of the pipe's storage.
TK_API uint32_t __translate_sampler_initializer(uint32_t value) { return value; }
TK_API void* __ocl_wpipe2ptr(void* handle) { return handle; }
TK_API void* __ocl_rpipe2ptr(void* handle) { return handle; }
