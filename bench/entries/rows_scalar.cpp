// Rows of the per-work-item entries: decoders, nearest and linear reads,
// writes and coordinate translations, generated from the format table and
// the sampler table.
#include "bench/entries/harness.h"

namespace bench {
namespace {

// Decoders: load_pixel_* and load_value_* at texels spread over the store.
template <auto F, int Bytes>
void decode_loop(int calls) {
  const Inputs& in = inputs();
  const unsigned char* store = pixels().bytes;
  uint32_t acc = 0;
  for (int i = 0; i < calls; ++i) acc ^= word(F(store + in.texel[i & kMask] * Bytes));
  g_sink = acc;
}

// Nearest reads: NO_CLAMP at coordinates inside, CLAMP at a mix.
template <auto F, int Bytes, bool Clamp>
void nearest_loop(int calls) {
  const Inputs& in = inputs();
  const tk_int4* coord = Clamp ? in.coord_mix : in.coord_in;
  const ImageDescriptor* d = image<Bytes>();
  const void* base = pixels().bytes;
  uint32_t acc = 0;
  for (int i = 0; i < calls; ++i) acc ^= word(F(coord[i & kMask], d, base));
  g_sink = acc;
}

// Linear reads: NO_CLAMP with every corner inside, CLAMP with some outside.
template <auto F, int Bytes, bool Clamp>
void linear_loop(int calls) {
  const Inputs& in = inputs();
  const tk_int4* lower = Clamp ? in.lower_mix : in.lower_in;
  const tk_int4* upper = Clamp ? in.upper_mix : in.upper_in;
  const ImageDescriptor* d = image<Bytes>();
  const void* base = pixels().bytes;
  uint32_t acc = 0;
  for (int i = 0; i < calls; ++i) {
    int k = i & kMask;
    acc ^= word(F(lower[k], upper[k], in.weights[k], d, base));
  }
  g_sink = acc;
}

template <class C>
C colour_type(void (*)(C, void*));

// Writes: the colour class's table into kInputs separate texels.
template <auto F, int Bytes>
void write_loop(int calls) {
  using C = decltype(colour_type(F));
  const C* colour = colours<C>();
  unsigned char* out = write_target();
  for (int i = 0; i < calls; ++i) F(colour[i & kMask], out + (i & kMask) * Bytes);
  g_sink = word(out[0]);
}

// Translations of normalized (Norm) or texel-unit coordinates.
template <bool Norm>
const tk_float4* translation_inputs() {
  return Norm ? inputs().fcoord_norm : inputs().fcoord_pix;
}

template <auto F, bool Norm>
void nearest_translation_loop(int calls) {
  const tk_float4* coord = translation_inputs<Norm>();
  const ImageDescriptor* d = image<4>();
  uint32_t acc = 0;
  for (int i = 0; i < calls; ++i) acc ^= word(F(coord[i & kMask], d));
  g_sink = acc;
}

template <auto F, bool Norm>
void storing_translation_loop(int calls) {
  const tk_float4* coord = translation_inputs<Norm>();
  const ImageDescriptor* d = image<4>();
  alignas(16) tk_int4 out = {};
  uint32_t acc = 0;
  for (int i = 0; i < calls; ++i) acc ^= word(F(coord[i & kMask], d, &out)) ^ word(out);
  g_sink = acc;
}

template <auto F, bool Norm>
void linear_translation_loop(int calls) {
  const tk_float4* coord = translation_inputs<Norm>();
  const ImageDescriptor* d = image<4>();
  alignas(16) tk_int4 out0 = {}, out1 = {};
  uint32_t acc = 0;
  for (int i = 0; i < calls; ++i) acc ^= word(F(coord[i & kMask], d, &out0, &out1)) ^ word(out0) ^ word(out1);
  g_sink = acc;
}

constexpr bool kNorm_TRUE = true, kNorm_FALSE = false;

}  // namespace

void add_scalar_rows(std::vector<Row>& rows) {
#define TK_DECODE(O, T, B, V)                                                                                \
  rows.push_back({"load_pixel_" #O "_" #T, decode_loop<load_pixel_##O##_##T, B>, true});                   \
  TK_BENCH_WHEN(V, rows.push_back({"load_value_" #O "_" #T, decode_loop<load_value_##O##_##T, B>, true});)
#define TK_FORMAT(O, T, B, CLASS, BORDER, LINEAR, V, SOA) TK_DECODE(O, T, B, V)
#include "texelkit/formats.def"

#define TK_NEAREST(O, T, B, BORDER, Clamp)                                                                \
  rows.push_back({"read_sample_NEAREST_" #BORDER "_" #O "_" #T,                                            \
                  nearest_loop<read_sample_NEAREST_##BORDER##_##O##_##T, B, Clamp>, core_format(#O "_" #T)});
#define TK_FORMAT(O, T, B, CLASS, BORDER, LINEAR, V, SOA) \
  TK_NEAREST(O, T, B, NO_CLAMP, false) TK_NEAREST(O, T, B, CLAMP, true)
#include "texelkit/formats.def"

#define TK_LINEAR(O, T, B, DIM, BORDER, Clamp)                                                             \
  rows.push_back({"read_sample_" #DIM "_" #BORDER "_" #O "_" #T,                                           \
                  linear_loop<read_sample_##DIM##_##BORDER##_##O##_##T, B, Clamp>, core_format(#O "_" #T)});
#define TK_LINEAR_DIM(O, T, B, DIM) TK_LINEAR(O, T, B, DIM, NO_CLAMP, false) TK_LINEAR(O, T, B, DIM, CLAMP, true)
#define TK_FORMAT(O, T, B, CLASS, BORDER, LINEAR, V, SOA) \
  TK_BENCH_WHEN(LINEAR, TK_LINEAR_DIM(O, T, B, LINEAR1D) TK_LINEAR_DIM(O, T, B, LINEAR2D) TK_LINEAR_DIM(O, T, B, LINEAR3D))
#include "texelkit/formats.def"

#define TK_FORMAT(O, T, B, CLASS, BORDER, LINEAR, V, SOA) \
  rows.push_back({"write_sample_" #O "_" #T, write_loop<write_sample_##O##_##T, B>, core_format(#O "_" #T)});
#include "texelkit/formats.def"

#define TK_SAMPLER(MODE, NORM)                                                                              \
  rows.push_back({"trans_coord_float_" #MODE "_" #NORM "_NEAREST",                                         \
                  nearest_translation_loop<trans_coord_float_##MODE##_##NORM##_NEAREST, kNorm_##NORM>, true}); \
  rows.push_back({"trans_coord_float_float_" #MODE "_" #NORM "_NEAREST",                                   \
                  storing_translation_loop<trans_coord_float_float_##MODE##_##NORM##_NEAREST, kNorm_##NORM>, true}); \
  rows.push_back({"trans_coord_float_float_" #MODE "_" #NORM "_LINEAR",                                    \
                  linear_translation_loop<trans_coord_float_float_##MODE##_##NORM##_LINEAR, kNorm_##NORM>, true});
#include "coords/samplers.def"
  rows.push_back({"trans_coord_float_UNDEFINED", nearest_translation_loop<trans_coord_float_UNDEFINED, true>, true});
  rows.push_back({"trans_coord_float_float_UNDEFINED",
                  linear_translation_loop<trans_coord_float_float_UNDEFINED, true>, true});
#undef TK_DECODE
#undef TK_NEAREST
#undef TK_LINEAR
#undef TK_LINEAR_DIM
}

}  // namespace bench
