// The entries called from kernel-language code compiled on its own
// (kernel_calls.cl): the results must equal the per-lane rules, so the
// symbols, argument order and vector passing agree with what the kernel
// compiler emits, stack-passed vector parts and the two-half int16 result
// included.
#include <gtest/gtest.h>

#include <vector>

#include "soa/soa_test.h"

namespace {

using namespace soatest;

// The test keeps one table of kernel-compiled functions per group size, so that a single check<N>
// drives all of them. Each round feeds random coordinates through the bounds test, the addresses,
// the gathers, the reads and the writes, and compares every lane with a per-lane reference. The
// stages are chained: the gather takes its mask from the bounds results and its pointers from the
// computed addresses, so the order of the calls matters.
template <int N>
struct Kernel {
  using I = typename Group<N>::I;
  using U = typename Group<N>::U;
  void (*inside)(const ImageDescriptor*, const ImageDescriptor*, const ImageDescriptor*, const I*, const I*, I*);
  void (*addresses)(const ImageDescriptor*, const ImageDescriptor*, const I*, const I*, uintptr_t, uintptr_t*);
  void (*gather)(const I*, const uintptr_t*, const uintptr_t*, U*);
  void (*read)(const ImageDescriptor*, const I*, const I*, uintptr_t, U*);
  void (*write)(const uintptr_t*, const U*);
};

// Declares the five C functions for one N and specializes kernel<N>() to return them. The
// initializer is positional, so its order must follow the fields of Kernel.
#define TK_KERNEL(N)                                                                                        \
  extern "C" {                                                                                              \
  void cl_inside##N(const ImageDescriptor*, const ImageDescriptor*, const ImageDescriptor*, const tk_int##N*, \
                    const tk_int##N*, tk_int##N*);                                                          \
  void cl_addresses##N(const ImageDescriptor*, const ImageDescriptor*, const tk_int##N*, const tk_int##N*,  \
                       uintptr_t, uintptr_t*);                                                              \
  void cl_gather##N(const tk_int##N*, const uintptr_t*, const uintptr_t*, tk_uint##N*);                    \
  void cl_read##N(const ImageDescriptor*, const tk_int##N*, const tk_int##N*, uintptr_t, tk_uint##N*);      \
  void cl_write##N(const uintptr_t*, const tk_uint##N*);                                                    \
  }                                                                                                         \
  template <>                                                                                               \
  Kernel<N> kernel<N>() {                                                                                   \
    return {cl_inside##N, cl_addresses##N, cl_gather##N, cl_read##N, cl_write##N};                         \
  }
// Has no general definition: only the sizes given to TK_KERNEL below can be used, and this
// declaration must come before their specializations.
template <int N> Kernel<N> kernel();
TK_KERNEL(4)
TK_KERNEL(8)
TK_KERNEL(16)

template <int N>
void check(std::mt19937& rng) {
  using I = typename Group<N>::I;
  using U = typename Group<N>::U;
  const Kernel<N> k = kernel<N>();
  constexpr int w = 5, h = 4;
  // RGBA8 texels counted from base, RG16 texels (same 4-byte pitch) from pixels.
  alignas(16) unsigned char pixels[h][w][4], other[h][w][4];
  for (int b = 0; b < w * h * 4; ++b) {
    (&pixels[0][0][0])[b] = uint8_t(rng());
    (&other[0][0][0])[b] = uint8_t(rng());
  }
  ImageDescriptor d = tktest::make_descriptor(w, h, 1, 4, 0x00FF, 0, 0, pixels);
  for (int round = 0; round < 50; ++round) {
    Lanes<N> x, y;
    // x runs from -2 to 6 and y from -2 to 5, so lanes fall up to two texels outside on every side
    // of the 5x4 image.
    for (int i = 0; i < N; ++i) x[i] = int32_t(rng() % (w + 4)) - 2, y[i] = int32_t(rng() % (h + 4)) - 2;
    alignas(64) I xv = to_vec<I>(x), yv = to_vec<I>(y);

    alignas(64) I inside[3];
    k.inside(&d, &d, &d, &xv, &yv, inside);
    for (int v = 0; v < 3; ++v)
      for (int i = 0; i < N; ++i) ASSERT_EQ(inside[v][i], ref_inside(d, x[i], y[i]) ? -1 : 0) << "N=" << N;

    // Two batches of N, one after the other: with N = 4, address[5] belongs to work-item 1 of the
    // second batch. Outside lanes have addresses too, which are compared but not dereferenced.
    uintptr_t address[2 * N];
    k.addresses(&d, &d, &xv, &yv, uintptr_t(other), address);
    for (int i = 0; i < 2 * N; ++i)
      ASSERT_EQ(address[i], ref_address(d, uintptr_t(other), x[i % N], y[i % N])) << "N=" << N;

    // The plain gather reads texel (i mod w, 0); the masked one the lanes
    // inside, the others having a null pointer and a 0 mask.
    uintptr_t texel[N], masked[N];
    for (int i = 0; i < N; ++i) {
      texel[i] = uintptr_t(pixels[0][i % w]);
      masked[i] = ref_inside(d, x[i], y[i]) ? address[i] : 0;
    }
    // Channels 0 to 3 hold the plain gather, 4 to 7 the masked one.
    alignas(64) U gathered[8];
    k.gather(&inside[0], texel, masked, gathered);
    for (int c = 0; c < 4; ++c)
      for (int i = 0; i < N; ++i) {
        ASSERT_EQ(gathered[c][i], pixels[0][i % w][c]) << "N=" << N << " lane " << i;
        uint32_t byte = masked[i] ? reinterpret_cast<const unsigned char*>(uintptr_t(masked[i]))[c] : 0;
        ASSERT_EQ(gathered[4 + c][i], byte) << "N=" << N << " lane " << i;
      }

    alignas(64) U read[8];
    k.read(&d, &xv, &yv, uintptr_t(other), read);
    for (int i = 0; i < N; ++i) {
      bool in_rgba = ref_inside(d, x[i], y[i]), in_rg = !ref_scalar_outside(d, x[i], y[i]);
      // The multiplication turns the offset of an outside lane into 0, so the reference decodes a
      // texel that exists; the comparisons below then ignore it. Lane (-1, 0), for example, would
      // otherwise decode 4 bytes before the array.
      auto rgba = ref_decode(&other[0][0][0] + (ref_address(d, 0, x[i], y[i]) * in_rgba), {4, 1});
      auto rg = ref_decode(&pixels[0][0][0] + (ref_address(d, 0, x[i], y[i]) * in_rg), {2, 2});
      for (int c = 0; c < 4; ++c) {
        ASSERT_EQ(read[c][i], in_rgba ? rgba[c] : 0u) << "N=" << N << " lane " << i;
        // An outside lane gives 0 in all four RGBA channels, but 0, 0, 0, 1 for the two-channel
        // format.
        ASSERT_EQ(read[4 + c][i], in_rg ? rg[c] : (c == 3 ? 1u : 0u)) << "N=" << N << " lane " << i;
      }
    }

    alignas(16) unsigned char written[N][4];
    uintptr_t slot[N];
    alignas(64) U colour[4];
    for (int i = 0; i < N; ++i) {
      // Slots run backwards (with N = 4, work-item 0 writes written[3]), so a write that assumes
      // ascending consecutive slots fails the comparison. Each element still has exactly one
      // writer.
      slot[i] = uintptr_t(written[N - 1 - i]);
      for (int c = 0; c < 4; ++c) colour[c][i] = interesting_value(rng);
    }
    k.write(slot, colour);
    for (int i = 0; i < N; ++i) {
      unsigned char want[4];
      ref_encode({colour[0][i], colour[1][i], colour[2][i], colour[3][i]}, {4, 1}, want);
      ASSERT_EQ(std::memcmp(written[N - 1 - i], want, 4), 0) << "N=" << N << " lane " << i;
    }
  }
}

TEST(SoaKernelCalls, KernelCompiledCallersGetThePerLaneResults) {
  // The sizes share one fixed-seed generator, so changing the draws for one size changes the data
  // of those after it.
  std::mt19937 rng(13);
  check<4>(rng);
  check<8>(rng);
  check<16>(rng);
}

}  // namespace
