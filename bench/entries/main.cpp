// texelkit-bench-entries: ns and TSC cycles per call of the library's entries.
//
//   texelkit-bench-entries [--markdown] [--filter REGEX] [--all] [--quick]
//
// Every row is timed over `kReps` repetitions after one warm-up repetition;
// a repetition makes `calls` calls cycling through the input tables. The
// median, minimum and maximum per call are printed. The two harness rows at
// the top give the cost of the loop alone and of the loop with a call of an
// empty function; the entry rows include that loop cost (it is not
// subtracted, since on an out-of-order core it overlaps with the entry).
#include <x86intrin.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <regex>

#include "bench/entries/harness.h"
#include "bench/options.h"

namespace bench {

// Each loop stores its accumulator here once at the end. The store is volatile, so the compiler
// has to produce the value and with it the chain of results it was folded from.
volatile uint32_t g_sink;

// The generator has a fixed seed and the static initializer runs once, on the first call, so every
// run and every row sees the same tables. The order of the draws decides their contents: adding a
// field in the middle changes all values drawn after it.
const Inputs& inputs() {
  static const Inputs* in = [] {
    static Inputs t;
    std::mt19937 rng(3);
    // Steps of 1/100000 of the range, reaching lo but not hi: a remainder of 50000 with -0.25 ..
    // 1.25 gives -0.25 + 1.5 * 0.5 = 0.5.
    auto uni = [&](float lo, float hi) { return lo + (hi - lo) * float(rng() % 100000) / 100000.0f; };
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    for (int k = 0; k < kInputs; ++k) {
      t.texel[k] = pick(kTexels);
      t.coord_in[k] = tk_int4{pick(kW), pick(kH), pick(kD), 0};
      t.coord_mix[k] = t.coord_in[k];
      // One entry in four on average has x or y moved by a whole 32 texels, which lands outside
      // from any starting point: 5 becomes 37 or -27. The same shift serves y because width and
      // height are equal.
      if (pick(4) == 0) t.coord_mix[k][pick(2)] += pick(2) ? kW : -kW;
      // x and y stop at 30 and z at 6, so that the upper corner, one further on each axis, is at
      // most 31, 31, 7.
      t.lower_in[k] = tk_int4{pick(kW - 1), pick(kH - 1), pick(kD - 1), 0};
      t.upper_in[k] = t.lower_in[k] + 1;
      // Here x and y run from -1 to 31 and z from -1 to 7, so the upper corner runs from 0 up to
      // the size itself. Either corner can therefore be one texel outside, but never both on the
      // same axis.
      t.lower_mix[k] = tk_int4{pick(kW + 1) - 1, pick(kH + 1) - 1, pick(kD + 1) - 1, 0};
      t.upper_mix[k] = t.lower_mix[k] + 1;
      t.weights[k] = tk_float4{uni(0, 1), uni(0, 1), uni(0, 1), 0};
      t.fcoord_norm[k] = tk_float4{uni(-0.25f, 1.25f), uni(-0.25f, 1.25f), uni(-0.25f, 1.25f), 0};
      t.fcoord_pix[k] = tk_float4{uni(-8, 40), uni(-8, 40), uni(-2, 10), 0};
      t.colour_f[k] = tk_float4{uni(-0.1f, 1.1f), uni(0, 1), uni(-0.1f, 1.1f), uni(0, 1)};
      for (int c = 0; c < 4; ++c) {
        // These values exceed the 16-bit ranges (32767 signed, 65535 unsigned), so narrower
        // integer formats also receive colours they cannot represent.
        t.colour_i[k][c] = pick(80001) - 40000;
        t.colour_u[k][c] = unsigned(pick(80001));
      }
    }
    return &t;
  }();
  return *in;
}

// One static buffer shared by the scalar and the group write loops. Slots are spaced by the
// format's texel size, so with texels of up to 16 bytes the kInputs slots fit.
unsigned char* write_target() {
  alignas(64) static unsigned char out[kInputs * 16];
  return out;
}

namespace {

struct Stats {
  double ns[3], cycles[3];  // median, min, max per call
};

struct Options {
  bool markdown = false, all = false, quick = false;
  std::string filter;
};

// noinline keeps a real call, and the asm claims to read and change v in an SSE register, so the
// compiler cannot conclude that the result equals the argument and drop the call.
__attribute__((noinline)) tk_float4 empty_function(tk_float4 v) {
  asm volatile("" : "+x"(v));
  return v;
}

void loop_alone(int calls) {
  const Inputs& in = inputs();
  uint32_t acc = 0;
  // kInputs is a power of two, so the mask is a cheap modulo: call 1025 reads entry 1 again.
  for (int i = 0; i < calls; ++i) acc ^= word(in.colour_f[i & kMask]);
  g_sink = acc;
}

void loop_with_empty_call(int calls) {
  const Inputs& in = inputs();
  uint32_t acc = 0;
  for (int i = 0; i < calls; ++i) acc ^= word(empty_function(in.colour_f[i & kMask]));
  g_sink = acc;
}

// Needs at least one repetition, since the summary reads the first and last sample. The warm-up
// call also builds any static table or descriptor that the loop creates on first use, which keeps
// that cost out of the samples.
Stats measure(Loop loop, int reps, int calls) {
  std::vector<double> ns, cycles;
  loop(calls);  // warm-up: caches, branch predictors, lazy binding
  for (int r = 0; r < reps; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    // The first fence lets earlier instructions finish before the counter is read, the second
    // keeps the loop from starting before that read. The pair after the loop starts with a fence
    // for the same reason: the loop's last calls must complete before c1.
    _mm_lfence();
    uint64_t c0 = __rdtsc();
    _mm_lfence();
    loop(calls);
    _mm_lfence();
    uint64_t c1 = __rdtsc();
    auto t1 = std::chrono::steady_clock::now();
    ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / calls);
    cycles.push_back(double(c1 - c0) / calls);
  }
  auto summary = [](std::vector<double>& v, double* out) {
    std::sort(v.begin(), v.end());
    // With 31 samples index 15 is the true median. With the two samples of a quick run index 1 is
    // the larger one, so median and maximum coincide.
    out[0] = v[v.size() / 2], out[1] = v.front(), out[2] = v.back();
  };
  Stats s;
  summary(ns, s.ns);
  summary(cycles, s.cycles);
  return s;
}

void print_header(const Options& o) {
  if (o.markdown) {
    std::printf("| entry | ns/call median | ns min | ns max | cycles/call median | cycles min | cycles max |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
  } else {
    std::printf("%-72s %9s %8s %8s %9s %8s %8s\n", "entry", "ns med", "ns min", "ns max", "cyc med", "cyc min",
                "cyc max");
  }
}

void print_row(const Options& o, const std::string& name, const Stats& s) {
  if (o.markdown)
    std::printf("| `%s` | %.2f | %.2f | %.2f | %.1f | %.1f | %.1f |\n", name.c_str(), s.ns[0], s.ns[1], s.ns[2],
                s.cycles[0], s.cycles[1], s.cycles[2]);
  else
    std::printf("%-72s %9.2f %8.2f %8.2f %9.1f %8.1f %8.1f\n", name.c_str(), s.ns[0], s.ns[1], s.ns[2], s.cycles[0],
                s.cycles[1], s.cycles[2]);
}

const char kUsage[] =
    "usage: texelkit-bench-entries [--markdown] [--filter REGEX] [--all] [--quick]\n"
    "  --markdown      print a markdown table\n"
    "  --filter REGEX  only rows whose name matches REGEX (ECMAScript, searched)\n"
    "  --all           every format in every family (default: every decoder and a core set)\n"
    "  --quick         two short repetitions per row (smoke test)\n"
    "ns and TSC cycles per call: median, min and max over the repetitions.\n";

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  using namespace bench;
  Options o;
  bench_options::Parser options("texelkit-bench-entries", kUsage);
  options.flag("--markdown", o.markdown);
  options.flag("--all", o.all);
  options.flag("--quick", o.quick);
  options.value("--filter", o.filter);
  options.parse(argc, argv);
  // Compiled before any row is built or timed, so a malformed expression ends the program at once
  // with status 2.
  std::regex filter;
  try {
    filter = std::regex(o.filter);
  } catch (const std::regex_error&) {
    std::fprintf(stderr, "%s: bad --filter expression: %s\n", argv[0], o.filter.c_str());
    return 2;
  }

  // The leading parenthesis is what the row loop below recognises a harness row by; an entry name
  // must not start with one.
  std::vector<Row> rows = {{"(harness: loop alone)", loop_alone, true},
                           {"(harness: loop with a call of an empty function)", loop_with_empty_call, true}};
  add_scalar_rows(rows);
  add_soa_rows(rows);
  add_vector_rows(rows);

  // 16 * 1024 calls pass through each table 16 times; a quick run's 256 calls touch only its first
  // quarter.
  const int reps = o.quick ? 2 : 31;
  const int calls = o.quick ? 256 : 16 * kInputs;
  inputs();
  pixels();
  print_header(o);
  int printed = 0;
  for (const Row& r : rows) {
    bool harness = r.name[0] == '(';
    // Harness rows skip the filter and are marked core, so both are printed in every run. That is
    // why a count of two below means that no entry row was selected.
    if (!(o.all || r.core) || (!harness && !std::regex_search(r.name, filter))) continue;
    print_row(o, r.name, measure(r.loop, reps, calls));
    ++printed;
  }
  if (printed <= 2) std::fprintf(stderr, "%s: no entry row matches\n", argv[0]);
  return 0;
}
