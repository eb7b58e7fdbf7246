// texelkit-icount: instructions executed per call of hot entries, counted
// deterministically by single-stepping a child process with ptrace.
//
//   texelkit-icount [--markdown] [--filter REGEX]
//
// For each case the child (PTRACE_TRACEME) calls the entry once to settle
// static data and lazy bindings, stops itself with SIGSTOP and calls it
// again. The parent single-steps it; counting starts when EIP reaches the
// entry's address (from dlsym), whose return address is read at [ESP] then,
// and stops when EIP reaches that return address. Everything executed in
// between counts, the final ret and any call into the platform layer
// included. Of those, the vxorpd zero idioms are counted apart: they are the
// zeroing of the registers the entry wrote (frame/clean_exit.h), which the
// compiler's own code never emits (its zeros are vxorps or vpxor).
// Minimal counts are those of bit-exact hand-written versions of the same
// in-range path without that zeroing; "ok" marks a count within 15 % of it.
// Exits with 1 if a case cannot be counted.
#include <dlfcn.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "bench/entries/bench_image.h"
#include "bench/options.h"

namespace {

using bench::image;
using bench::pixels;

struct Case {
  std::string name;
  int minimal;                      // 0: none known
  std::function<void(void*)> call;  // calls the entry at the given address once
};

template <class F, class... A>
void call_entry(void* address, A... args) {
  F f = reinterpret_cast<F>(address);
  if constexpr (std::is_void_v<decltype(f(args...))>) {
    f(args...);
  } else {
    auto r = f(args...);
    asm volatile("" : : "m"(r));
  }
}

#define TK_CASE(NAME, MINIMAL, ...) \
  Case { #NAME, MINIMAL, [](void* f) { call_entry<decltype(&NAME)>(f, __VA_ARGS__); } }

// Arguments on the common in-range path, inside the 32x32x8 image.
const tk_int4 kInside = {3, 4, 2, 0};
const tk_int4 kUpper = {4, 5, 3, 0};
const tk_int4 kLeftOut = {-1, 4, 2, 0}, kLeftOutUpper = {0, 5, 3, 0};
const tk_int4 kRightOut = {40, 4, 2, 0}, kRightOutUpper = {41, 5, 3, 0};
const tk_float4 kWeights = {0.25f, 0.5f, 0.75f, 0.0f};
// Translation inputs by normalization: normalized (TRUE) or in texel units.
const tk_float4 kCoord_TRUE = {0.3f, 0.6f, 0.2f, 0.0f};
const tk_float4 kCoord_FALSE = {5.5f, 7.25f, 1.5f, 0.0f};
alignas(16) tk_int4 g_out0, g_out1;
alignas(16) unsigned char g_texel[16];
tk_uint4 g_soa4[4];
tk_uint8 g_soa8[4];
tk_uint16 g_soa16[4];

template <class C>
C colour() {
  if constexpr (std::is_same_v<C, tk_float4>) return C{0.2f, 0.4f, 0.6f, 0.8f};
  else return C{1, 200, 3000, 70000};
}
template <class C>
C colour_of(void (*)(C, void*)) {
  return colour<C>();
}

std::vector<Case> cases() {
  std::vector<Case> c = {
      // Hot entries on their in-range path, with the minimal count.
      TK_CASE(read_sample_NEAREST_NO_CLAMP_RGBA_UNORM_INT8, 14, kInside, image<4>(), pixels().bytes),
      TK_CASE(read_sample_NEAREST_CLAMP_RGBA_UNORM_INT8, 23, kInside, image<4>(), pixels().bytes),
      TK_CASE(read_sample_NEAREST_CLAMP_RGBA_FLOAT, 18, kInside, image<16>(), pixels().bytes),
      TK_CASE(read_sample_LINEAR2D_NO_CLAMP_RGBA_UNORM_INT8, 48, kInside, kUpper, kWeights, image<4>(), pixels().bytes),
      TK_CASE(read_sample_LINEAR2D_CLAMP_RGBA_UNORM_INT8, 61, kInside, kUpper, kWeights, image<4>(), pixels().bytes),
      TK_CASE(read_sample_LINEAR2D_CLAMP_RGBA_FLOAT, 46, kInside, kUpper, kWeights, image<16>(), pixels().bytes),
      TK_CASE(read_sample_LINEAR3D_CLAMP_R_FLOAT, 74, kInside, kUpper, kWeights, image<4>(), pixels().bytes),
      TK_CASE(trans_coord_float_float_CLAMP_TO_EDGE_TRUE_LINEAR, 22, kCoord_TRUE, image<4>(), &g_out0, &g_out1),
      TK_CASE(trans_coord_float_REPEAT_TRUE_NEAREST, 9, kCoord_TRUE, image<4>()),
      TK_CASE(trans_coord_float_CLAMP_TO_EDGE_FALSE_NEAREST, 7, kCoord_FALSE, image<4>()),
      TK_CASE(write_sample_RGBA_UNORM_INT8, 11, colour<tk_float4>(), g_texel),
      TK_CASE(write_sample_RGBA_HALF_FLOAT, 3, colour<tk_float4>(), g_texel),
      TK_CASE(extract_pixel_pointer_quad, 9, kInside, image<4>(), (void*)pixels().bytes),
      TK_CASE(isOutOfBoundsInt, 9, kInside, image<4>()),
      // Out-of-range CLAMP paths.
      Case{"read_sample_NEAREST_CLAMP_RGBA_UNORM_INT8 (outside)", 0,
           [](void* f) { call_entry<decltype(&read_sample_NEAREST_CLAMP_RGBA_UNORM_INT8)>(f, kLeftOut, image<4>(), pixels().bytes); }},
      Case{"read_sample_LINEAR2D_CLAMP_RGBA_UNORM_INT8 (one corner column outside)", 0,
           [](void* f) {
             call_entry<decltype(&read_sample_LINEAR2D_CLAMP_RGBA_UNORM_INT8)>(f, kLeftOut, kLeftOutUpper, kWeights,
                                                                               image<4>(), pixels().bytes);
           }},
      Case{"read_sample_LINEAR2D_CLAMP_RGBA_UNORM_INT8 (all corners outside)", 0,
           [](void* f) {
             call_entry<decltype(&read_sample_LINEAR2D_CLAMP_RGBA_UNORM_INT8)>(f, kRightOut, kRightOutUpper, kWeights,
                                                                               image<4>(), pixels().bytes);
           }},
  };

  // For information: the in-range reads and writes of the core formats and
  // every translation, generated from the tables.
  std::vector<Case> more;
#define TK_ICOUNT_CORE(O, T, ...) \
  if (bench::core_format(#O "_" #T)) more.push_back(__VA_ARGS__);
#define TK_ICOUNT_IMAGE(O, T) image<bench::texel_bytes(#O "_" #T)>()
#define TK_ROW_read_nearest(NAME, O, T, ...) \
  TK_ICOUNT_CORE(O, T, TK_CASE(NAME, 0, kInside, TK_ICOUNT_IMAGE(O, T), pixels().bytes))
#define TK_ICOUNT_ENCODE_sample(NAME, O, T) TK_ICOUNT_CORE(O, T, TK_CASE(NAME, 0, colour_of(NAME), g_texel))
#define TK_ICOUNT_ENCODE_none(...)
#define TK_ROW_encode(NAME, O, T, CLS, N, FORM, ...) TK_ICOUNT_ENCODE_##FORM(NAME, O, T)
#define TK_ICOUNT_LINEAR_read(NAME, O, T) \
  TK_ICOUNT_CORE(O, T, TK_CASE(NAME, 0, kInside, kUpper, kWeights, TK_ICOUNT_IMAGE(O, T), pixels().bytes))
#define TK_ICOUNT_LINEAR_none(...)
#define TK_ROW_read_linear(NAME, O, T, CLS, N, FORM, ...) TK_ICOUNT_LINEAR_##FORM(NAME, O, T)
#define TK_ICOUNT_TRANSLATE_returned(NAME, NORM) more.push_back(TK_CASE(NAME, 0, kCoord_##NORM, image<4>()));
#define TK_ICOUNT_TRANSLATE_stored(NAME, NORM) more.push_back(TK_CASE(NAME, 0, kCoord_##NORM, image<4>(), &g_out0));
#define TK_ICOUNT_TRANSLATE_corners(NAME, NORM) \
  more.push_back(TK_CASE(NAME, 0, kCoord_##NORM, image<4>(), &g_out0, &g_out1));
#define TK_ICOUNT_TRANSLATE_none(...)
#define TK_ICOUNT_TRANSLATION(NAME, O, T, CLS, N, FORM, FILTER, BORDER, MODE, NORM, ...) \
  TK_ICOUNT_TRANSLATE_##FORM(NAME, NORM)
#define TK_ROW_translate_nearest TK_ICOUNT_TRANSLATION
#define TK_ROW_translate_linear TK_ICOUNT_TRANSLATION
#define TK_ROW_soa_read(NAME, O, T, CLS, N, ...)                                                                    \
  if (bench::same_name(#O "_" #T, "RGBA_UNSIGNED_INT8"))                                                            \
    more.push_back(TK_CASE(NAME, 0, image<4>(), tk_int##N(3), tk_int##N(4), pixels().bytes, &g_soa##N[0], &g_soa##N[1], \
                           &g_soa##N[2], &g_soa##N[3]));
#include "tk_entry_rows.def"
#undef TK_ICOUNT_CORE
#undef TK_ICOUNT_IMAGE
#undef TK_ICOUNT_ENCODE_sample
#undef TK_ICOUNT_ENCODE_none
#undef TK_ICOUNT_LINEAR_read
#undef TK_ICOUNT_LINEAR_none
#undef TK_ICOUNT_TRANSLATE_returned
#undef TK_ICOUNT_TRANSLATE_stored
#undef TK_ICOUNT_TRANSLATE_corners
#undef TK_ICOUNT_TRANSLATE_none
#undef TK_ICOUNT_TRANSLATION

  std::set<std::string> seen;
  for (const Case& k : c) seen.insert(k.name);
  for (Case& k : more)
    if (seen.insert(k.name).second) c.push_back(std::move(k));
  return c;
}

// Whether the instruction at `eip` of the child is vxorpd %xmmN, %xmmN, %xmmN
// (VEX: c5, R.vvvv.L.pp with vvvv = ~N and pp = 01, 57, modrm 11 N N).
bool is_zeroing(pid_t pid, unsigned long eip) {
  errno = 0;
  unsigned long word = static_cast<unsigned long>(ptrace(PTRACE_PEEKDATA, pid, eip, nullptr));
  if (errno) return false;
  unsigned b0 = word & 0xFF, b1 = (word >> 8) & 0xFF, b2 = (word >> 16) & 0xFF, b3 = (word >> 24) & 0xFF;
  unsigned n = (b3 >> 3) & 7;
  return b0 == 0xC5 && b1 == (0x81u | ((~n & 0xFu) << 3)) && b2 == 0x57 && b3 == (0xC0u | n << 3 | n);
}

struct Count {
  long instructions = -1, zeroing = 0;
};

// Instructions from the entry's first instruction to its return (-1 if it
// could not be counted), and how many of them zero a register.
Count count(const Case& c, void* entry) {
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid < 0) return Count{};
  if (pid == 0) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    c.call(entry);
    raise(SIGSTOP);
    c.call(entry);
    _exit(0);
  }
  int status;
  long n = -1;
  Count result;
  unsigned long ret = 0;
  if (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    for (long steps = 0; steps < 1000000; ++steps) {
      if (ptrace(PTRACE_SINGLESTEP, pid, nullptr, nullptr) != 0) break;
      if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) break;
      user_regs_struct regs;
      if (ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0) break;
      unsigned long eip = static_cast<unsigned long>(regs.eip);
      if (n < 0) {
        if (eip == reinterpret_cast<uintptr_t>(entry)) {
          n = 0;
          ret = static_cast<unsigned long>(ptrace(PTRACE_PEEKDATA, pid, regs.esp, nullptr));
        }
      } else if (++n, eip == ret) {
        result.instructions = n;
        break;
      }
      if (n >= 0) result.zeroing += is_zeroing(pid, eip);
    }
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return result;
}

// "read_sample_X (outside)" binds the symbol read_sample_X.
std::string symbol_of(const std::string& name) { return name.substr(0, name.find(' ')); }

}  // namespace

int main(int argc, char** argv) {
  bool markdown = false;
  std::string filter;
  bench_options::Parser options("texelkit-icount", "usage: texelkit-icount [--markdown] [--filter REGEX]\n");
  options.flag("--markdown", markdown);
  options.value("--filter", filter);
  options.parse(argc, argv);
  std::regex re;
  try {
    re = std::regex(filter);
  } catch (const std::regex_error&) {
    std::fprintf(stderr, "%s: bad --filter expression: %s\n", argv[0], filter.c_str());
    return 2;
  }
  void* lib = dlopen("libtexelkit.so.1", RTLD_NOW);
  if (!lib) {
    std::fprintf(stderr, "%s: %s\n", argv[0], dlerror());
    return 1;
  }
  if (markdown)
    std::printf("| entry | instructions | of which zeroing | minimal | ratio | |\n|---|---:|---:|---:|---:|---|\n");
  else
    std::printf("%-72s %6s %7s %7s %6s\n", "entry", "count", "zeroing", "minimal", "ratio");
  int failed = 0, hot = 0, ok = 0;
  for (const Case& c : cases()) {
    if (!std::regex_search(c.name, re)) continue;
    void* entry = dlsym(lib, symbol_of(c.name).c_str());
    Count counted = entry ? count(c, entry) : Count{};
    long n = counted.instructions;
    if (n <= 0) {
      std::fprintf(stderr, "%s: could not count %s\n", argv[0], c.name.c_str());
      ++failed;
      continue;
    }
    char minimal[16] = "-", ratio[16] = "-";
    const char* verdict = "";
    if (c.minimal > 0) {
      double r = double(n) / c.minimal;
      std::snprintf(minimal, sizeof minimal, "%d", c.minimal);
      std::snprintf(ratio, sizeof ratio, "%.2f", r);
      verdict = r <= 1.15 ? "ok" : "";
      ++hot, ok += r <= 1.15;
    }
    if (markdown)
      std::printf("| `%s` | %ld | %ld | %s | %s | %s |\n", c.name.c_str(), n, counted.zeroing, minimal, ratio, verdict);
    else
      std::printf("%-72s %6ld %7ld %7s %6s %s\n", c.name.c_str(), n, counted.zeroing, minimal, ratio, verdict);
  }
  if (hot) std::printf("%s%d of %d hot entries within 1.15 of the minimal count\n", markdown ? "\n" : "", ok, hot);
  return failed ? 1 : 0;
}
