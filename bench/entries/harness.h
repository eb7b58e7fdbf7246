// The benchmark harness: a row is one entry (or one group of calls) and a
// loop function that makes `calls` calls over precomputed input tables,
// folding every result into an accumulator that ends in a global sink, so no
// call can be dropped or hoisted. Entries are called through their exported
// symbols as a kernel linked against the library calls them.
#ifndef TEXELKIT_BENCH_HARNESS_H
#define TEXELKIT_BENCH_HARNESS_H

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "bench/entries/bench_image.h"

namespace bench {

constexpr int kInputs = 1024;  // table length; calls cycle through it
constexpr int kMask = kInputs - 1;

using Loop = void (*)(int calls);

struct Row {
  std::string name;
  Loop loop;
  bool core;  // measured by default; the others only with --all
};

extern volatile uint32_t g_sink;

// The first 32-bit word of a result: enough to make the result live.
template <class V>
inline uint32_t word(const V& v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  return u;
}

// Input tables, filled once before any measurement.
struct Inputs {
  int texel[kInputs];                 // texel index inside the store
  tk_int4 coord_in[kInputs];          // inside the 32x32x8 image
  tk_int4 coord_mix[kInputs];         // a quarter of them outside in x or y
  tk_int4 lower_in[kInputs], upper_in[kInputs];    // linear corners, all inside
  tk_int4 lower_mix[kInputs], upper_mix[kInputs];  // lower corner from -1, upper up to the size
  tk_float4 weights[kInputs];         // 0 .. 1
  tk_float4 fcoord_norm[kInputs];     // normalized, -0.25 .. 1.25
  tk_float4 fcoord_pix[kInputs];      // texel units, -8 .. 40
  tk_float4 colour_f[kInputs];        // -0.1 .. 1.1 (some lanes outside 0 .. 1)
  tk_int4 colour_i[kInputs];          // -40000 .. 40000
  tk_uint4 colour_u[kInputs];         // 0 .. 80000
};
const Inputs& inputs();

// Output texels of writes (16-byte aligned, kInputs texels of 16 bytes).
unsigned char* write_target();

template <class C>
inline const C* colours() {
  if constexpr (std::is_same_v<C, tk_float4>) return inputs().colour_f;
  else if constexpr (std::is_same_v<C, tk_int4>) return inputs().colour_i;
  else return inputs().colour_u;
}

void add_scalar_rows(std::vector<Row>& rows);
void add_soa_rows(std::vector<Row>& rows);
void add_vector_rows(std::vector<Row>& rows);

}  // namespace bench

#endif  // TEXELKIT_BENCH_HARNESS_H
