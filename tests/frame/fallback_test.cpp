// The fallback entries: the trap's one line and signal, the UNDEFINED
// zeros and what they leave alone, and the identity conversions.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support/test_image.h"

namespace {

const char kMessage[] = "***Runtime error: reached an uninitialized image function***\n";

struct ChildResult {
  std::string out;
  int status = 0;
};

// Runs body in a child whose standard output is a pipe (so stdio buffers
// it fully) and returns everything the child wrote there and its status.
template <class F>
ChildResult in_child_with_piped_stdout(F body) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    body();
    _exit(0);  // skips stdio's exit-time flush: only what the library flushed arrives
  }
  close(fds[1]);
  ChildResult r;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) r.out.append(buf, size_t(n));
  close(fds[0]);
  waitpid(pid, &r.status, 0);
  return r;
}

TEST(Trap, WritesTheLineThenDiesBySigtrap) {
  ChildResult r = in_child_with_piped_stdout([] { trap_function(); });
  EXPECT_EQ(r.out, kMessage);
  ASSERT_TRUE(WIFSIGNALED(r.status)) << "status " << r.status;
  EXPECT_EQ(WTERMSIG(r.status), SIGTRAP);
}

volatile sig_atomic_t traps_seen = 0;
void count_trap(int) { traps_seen = traps_seen + 1; }

TEST(Trap, ReturnsAfterOneLineWhenAHandlerTakesTheTrap) {
  ChildResult r = in_child_with_piped_stdout([] {
    signal(SIGTRAP, count_trap);
    trap_function();
    _exit(traps_seen == 1 ? 7 : 1);  // 7: returned normally after exactly one trap
  });
  EXPECT_EQ(r.out, kMessage);
  ASSERT_TRUE(WIFEXITED(r.status)) << "status " << r.status;
  EXPECT_EQ(WEXITSTATUS(r.status), 7);
}

// Arguments no UNDEFINED entry may touch: the image and base lie in a guard page.
class Undefined : public ::testing::Test {
 protected:
  tktest::GuardedBuffer guard{64};
  const ImageDescriptor* image = static_cast<const ImageDescriptor*>(guard.invalid());
  const void* base = guard.invalid();
};

TEST_F(Undefined, ScalarReadsAndTranslationsReturnPositiveZeros) {
  const tk_int4 zero_i = {0, 0, 0, 0};
  const tk_float4 zero_f = {0.0f, 0.0f, 0.0f, 0.0f};  // +0.0: all bits clear
  const tk_int4 coord = {-1, 7, 1 << 30, -2147483647 - 1};
  const tk_float4 fcoord = {tktest::f32(0x7FC00000), -3.5f, 1e30f, -0.0f};
  EXPECT_TRUE(tktest::same_bits(read_sample_UNDEFINED_QUAD_INT(coord, image, base), zero_i));
  EXPECT_TRUE(tktest::same_bits(read_sample_UNDEFINED_QUAD_FLOAT(coord, image, base), zero_f));
  EXPECT_TRUE(tktest::same_bits(trans_coord_float_UNDEFINED(fcoord, image), zero_i));
}

TEST_F(Undefined, LinearTranslationLeavesTheOutputsAsTheyWere) {
  alignas(16) unsigned char out[2][16];
  std::memset(out, 0x5A, sizeof out);
  tk_float4 w = trans_coord_float_float_UNDEFINED(tk_float4{0.25f, 0.75f, 2.0f, 1.0f}, image,
                                                  reinterpret_cast<tk_int4*>(out[0]),
                                                  reinterpret_cast<tk_int4*>(out[1]));
  EXPECT_TRUE(tktest::same_bits(w, tk_float4{0.0f, 0.0f, 0.0f, 0.0f}));
  for (auto& slot : out)
    for (unsigned char b : slot) ASSERT_EQ(b, 0x5A);
}

// Each SoA stand-in writes exactly 4*N zero bytes behind each of its four
// pointers, which are only 4-byte aligned, and nothing around them.
template <int N, class I, class U, class F>
void check_soa_zeros(F entry, const ImageDescriptor* image, const void* base) {
  constexpr int kBytes = 4 * N, kCanary = 32, kStride = kCanary + kBytes + kCanary;
  alignas(64) unsigned char mem[4 * kStride + 64];
  std::memset(mem, 0xC3, sizeof mem);
  U* out[4];
  for (int c = 0; c < 4; ++c) out[c] = reinterpret_cast<U*>(mem + 4 + c * kStride + kCanary);  // 4 mod 32
  I coord;
  for (int i = 0; i < N; ++i) coord[i] = -i;
  entry(image, coord, coord, base, out[0], out[1], out[2], out[3]);
  for (int at = 0; at < int(sizeof mem); ++at) {
    bool inside = false;
    for (int c = 0; c < 4; ++c) {
      int from = 4 + c * kStride + kCanary;
      inside |= at >= from && at < from + kBytes;
    }
    ASSERT_EQ(mem[at], inside ? 0x00 : 0xC3) << "N=" << N << " byte " << at;
  }
}

TEST_F(Undefined, SoaReadsZeroExactlyTheirLanesAtAnyFourByteAlignment) {
  check_soa_zeros<4, tk_int4, tk_uint4>(soa4_read_sample_UNDEFINED_QUAD_INT, image, base);
  check_soa_zeros<8, tk_int8, tk_uint8>(soa8_read_sample_UNDEFINED_QUAD_INT, image, base);
  check_soa_zeros<16, tk_int16, tk_uint16>(soa16_read_sample_UNDEFINED_QUAD_INT, image, base);
}

TEST(PassThrough, IdentityConversionsKeepAllBits) {
  for (uint32_t v : {0u, 0xFFFFFFFFu, 0x80000001u}) {
    void* p = reinterpret_cast<void*>(uintptr_t(v));
    EXPECT_EQ(__translate_sampler_initializer(v), v);
    EXPECT_EQ(__ocl_wpipe2ptr(p), p);
    EXPECT_EQ(__ocl_rpipe2ptr(p), p);
  }
  dummyFnc();
}

}  // namespace
