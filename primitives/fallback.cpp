// Entries the runtime binds where no real work is wanted: the trap for image
// functions that were never bound, the UNDEFINED stand-ins that yield zeros,
// an empty function and three identity conversions. None of them reads a
// descriptor or image memory.
#include <immintrin.h>

#include <cstdio>

#include "frame/export.h"
#include "frame/vectors.h"
#include "texelkit/texelkit.h"
#include "tk_entry_bodies.h"

#define TK_FALLBACK_trap(NAME, ...)                                                \
  TK_API void NAME(void) {                                                         \
    puts("***Runtime error: reached an uninitialized image function***");         \
    /* With standard output on a pipe or a file the line sits in the stdio */     \
    /* buffer, and the trap would end the process before it is written. */        \
    fflush(stdout);                                                                \
    __builtin_debugtrap(); /* int3: SIGTRAP; returns normally if a handler resumes */ \
  }
TK_DEFINE_BODY(fallback, trap, TK_FALLBACK_trap)

#define TK_FALLBACK_zero_int4_read(NAME, ...) \
  TK_API int4 NAME(int4, const ImageDescriptor*, const void*) { return int4{0, 0, 0, 0}; }
TK_DEFINE_BODY(fallback, zero_int4_read, TK_FALLBACK_zero_int4_read)

#define TK_FALLBACK_zero_float4_read(NAME, ...)                      \
  TK_API float4 NAME(int4, const ImageDescriptor*, const void*) { \
    return float4{0.0f, 0.0f, 0.0f, 0.0f};                        \
  }
TK_DEFINE_BODY(fallback, zero_float4_read, TK_FALLBACK_zero_float4_read)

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

// image, x, y and base only reach the checked library's check. One for each group size N.
#define TK_FALLBACK_zero_group_read(NAME, O, T, CLS, N, ...)                                                    \
  TK_API void NAME([[maybe_unused]] const ImageDescriptor* image, [[maybe_unused]] int##N x,                    \
                   [[maybe_unused]] int##N y, [[maybe_unused]] const void* base, uint##N* outR, uint##N* outG, \
                   uint##N* outB, uint##N* outA) {                                                              \
    TK_CHECK(NAME, image, x, y, base, outR, outG, outB, outA);                                                  \
    zero_channels<N>(outR, outG, outB, outA);                                                                   \
  }
TK_DEFINE_BODY(fallback, zero_group_read, TK_FALLBACK_zero_group_read)

#define TK_FALLBACK_zero_translation(NAME, ...) \
  TK_API int4 NAME(float4, const ImageDescriptor*) { return int4{0, 0, 0, 0}; }
TK_DEFINE_BODY(fallback, zero_translation, TK_FALLBACK_zero_translation)

// Writes nothing through out0 or out1.
#define TK_FALLBACK_zero_corners(NAME, ...)                          \
  TK_API float4 NAME(float4, const ImageDescriptor*, int4*, int4*) { \
    return float4{0.0f, 0.0f, 0.0f, 0.0f};                           \
  }
TK_DEFINE_BODY(fallback, zero_corners, TK_FALLBACK_zero_corners)

#define TK_FALLBACK_empty(NAME, ...) \
  TK_API void NAME(void) {}
TK_DEFINE_BODY(fallback, empty, TK_FALLBACK_empty)

// A sampler is the same 32 bits as the integer that initializes it, and a
// pipe handle is the address of the pipe's storage.
#define TK_FALLBACK_sampler_word(NAME, ...) \
  TK_API uint32_t NAME(uint32_t value) { return value; }
TK_DEFINE_BODY(fallback, sampler_word, TK_FALLBACK_sampler_word)
#define TK_FALLBACK_pipe_storage(NAME, ...) \
  TK_API void* NAME(void* handle) { return handle; }
TK_DEFINE_BODY(fallback, pipe_storage, TK_FALLBACK_pipe_storage)
