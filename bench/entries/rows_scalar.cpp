// Rows of the per-work-item entries: decoders, nearest and linear reads,
// writes and coordinate translations, from the entry rows.
#include "bench/entries/harness.h"

namespace bench {
namespace {

// Decoders: load_pixel_* and load_value_* at texels spread over the store.
template <auto F, int Bytes>
void decode_loop(int calls) {
  const Inputs& in = inputs();
  const unsigned char* store = pixels().bytes;
  uint32_t acc = 0;
  // The index is below 8192 and the store holds 8192 texels of 16 bytes, so for every texel size
  // up to 16 the read stays inside the store.
  for (int i = 0; i < calls; ++i) acc ^= word(F(store + in.texel[i & kMask] * Bytes));
  g_sink = acc;
}

// Nearest reads: NO_CLAMP at coordinates inside, CLAMP at a mix.
template <auto F, int Bytes, bool Clamp>
void nearest_loop(int calls) {
  const Inputs& in = inputs();
  // The border word picks the table, so a NO_CLAMP entry is never handed a coordinate outside the
  // image.
  const tk_int4* coord = Clamp ? in.coord_mix : in.coord_in;
  // Fetched before the loop, so the check of the function's static variable is not paid on every
  // call.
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
  // Both corners must come from the same pair of tables, because each upper corner is its lower
  // corner plus one.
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

// Declared for decltype only and never defined: matching an entry's type against void (*)(C,
// void*) deduces its colour type C. An entry with another signature fails to compile here.
template <class C>
C colour_type(void (*)(C, void*));

// Writes: the colour class's table into kInputs separate texels.
template <auto F, int Bytes>
void write_loop(int calls) {
  using C = decltype(colour_type(F));
  const C* colour = colours<C>();
  unsigned char* out = write_target();
  // Slots repeat after 1024 calls, and texels lie Bytes apart as in a packed row: with 4-byte
  // texels call 3 writes at offset 12.
  for (int i = 0; i < calls; ++i) F(colour[i & kMask], out + (i & kMask) * Bytes);
  g_sink = word(out[0]);
}

// Translations of normalized (Norm) or texel-unit coordinates.
template <bool Norm>
const tk_float4* translation_inputs() {
  return Norm ? inputs().fcoord_norm : inputs().fcoord_pix;
}

// For entries that deliver their whole result as the return value. The 4-byte descriptor serves
// every translation row, since the descriptors differ only in pitch and not in image size.
template <auto F, bool Norm>
void nearest_translation_loop(int calls) {
  const tk_float4* coord = translation_inputs<Norm>();
  const ImageDescriptor* d = image<4>();
  uint32_t acc = 0;
  for (int i = 0; i < calls; ++i) acc ^= word(F(coord[i & kMask], d));
  g_sink = acc;
}

// For entries that return one value and store a second through a pointer. Both go into the
// accumulator, so neither output is left unused.
template <auto F, bool Norm>
void storing_translation_loop(int calls) {
  const tk_float4* coord = translation_inputs<Norm>();
  const ImageDescriptor* d = image<4>();
  alignas(16) tk_int4 out = {};
  uint32_t acc = 0;
  for (int i = 0; i < calls; ++i) acc ^= word(F(coord[i & kMask], d, &out)) ^ word(out);
  g_sink = acc;
}

// For entries that return one value and store two integer vectors, the lower and upper corner of a
// linear read; all three are folded in.
template <auto F, bool Norm>
void linear_translation_loop(int calls) {
  const tk_float4* coord = translation_inputs<Norm>();
  const ImageDescriptor* d = image<4>();
  alignas(16) tk_int4 out0 = {}, out1 = {};
  uint32_t acc = 0;
  for (int i = 0; i < calls; ++i) acc ^= word(F(coord[i & kMask], d, &out0, &out1)) ^ word(out0) ^ word(out1);
  g_sink = acc;
}

// The rows spell normalization as the word TRUE or FALSE; pasting it onto kNorm_ turns it into a
// template argument.
constexpr bool kNorm_TRUE = true, kNorm_FALSE = false;

}  // namespace

// Rows are appended in the order of the passes, which is also the order of printing. The helper
// macros expand only while the rows are included, so they must stay defined until the last
// include.
void add_scalar_rows(std::vector<Row>& rows) {
  // Each pass over the entry rows (tk_entry_rows.def) takes one family.
#define TK_BENCH_FORMAT(O, T) #O "_" #T
#define TK_BENCH_DECODE_pixel(NAME, O, T) \
  rows.push_back({#NAME, decode_loop<NAME, texel_bytes(TK_BENCH_FORMAT(O, T))>, true});
#define TK_BENCH_DECODE_value TK_BENCH_DECODE_pixel
#define TK_BENCH_DECODE_none(...)
// The FORM word of a row is pasted into a helper's name: pixel and value share one loop, none
// expands to nothing. A new form needs a helper here, or the build breaks.
#define TK_ROW_decode(NAME, O, T, CLS, N, FORM, ...) TK_BENCH_DECODE_##FORM(NAME, O, T)
#include "tk_entry_rows.def"

// Texel size and border are settled at compile time as template arguments, while core_format runs
// when the row is added and decides whether it is measured without --all.
#define TK_ROW_read_nearest(NAME, O, T, CLS, N, FORM, FILTER, BORDER, ...)                                  \
  rows.push_back({#NAME, nearest_loop<NAME, texel_bytes(TK_BENCH_FORMAT(O, T)), clamps(#BORDER)>,            \
                  core_format(TK_BENCH_FORMAT(O, T))});
#include "tk_entry_rows.def"

#define TK_BENCH_LINEAR_read(NAME, O, T, BORDER)                                                             \
  rows.push_back({#NAME, linear_loop<NAME, texel_bytes(TK_BENCH_FORMAT(O, T)), clamps(#BORDER)>,             \
                  core_format(TK_BENCH_FORMAT(O, T))});
#define TK_BENCH_LINEAR_none(...)
// BORDER is passed on because the read helper needs it to choose between the inside and the mixed
// corner tables.
#define TK_ROW_read_linear(NAME, O, T, CLS, N, FORM, FILTER, BORDER, ...) TK_BENCH_LINEAR_##FORM(NAME, O, T, BORDER)
#include "tk_entry_rows.def"

#define TK_BENCH_ENCODE_sample(NAME, O, T) \
  rows.push_back({#NAME, write_loop<NAME, texel_bytes(TK_BENCH_FORMAT(O, T))>, core_format(TK_BENCH_FORMAT(O, T))});
#define TK_BENCH_ENCODE_none(...)
#define TK_ROW_encode(NAME, O, T, CLS, N, FORM, ...) TK_BENCH_ENCODE_##FORM(NAME, O, T)
#include "tk_entry_rows.def"

// The three forms differ in how the entry hands back its result, so each is bound to the loop
// whose call has the matching pointer arguments. All translations count as core.
#define TK_BENCH_TRANSLATE_returned(NAME, NORM) \
  rows.push_back({#NAME, nearest_translation_loop<NAME, kNorm_##NORM>, true});
#define TK_BENCH_TRANSLATE_stored(NAME, NORM) \
  rows.push_back({#NAME, storing_translation_loop<NAME, kNorm_##NORM>, true});
#define TK_BENCH_TRANSLATE_corners(NAME, NORM) \
  rows.push_back({#NAME, linear_translation_loop<NAME, kNorm_##NORM>, true});
#define TK_BENCH_TRANSLATE_none(...)
#define TK_BENCH_TRANSLATION(NAME, O, T, CLS, N, FORM, FILTER, BORDER, MODE, NORM, ...) \
  TK_BENCH_TRANSLATE_##FORM(NAME, NORM)
// Both families are defined before a single include, so that one pass adds nearest and linear
// translations together, in table order.
#define TK_ROW_translate_nearest TK_BENCH_TRANSLATION
#define TK_ROW_translate_linear TK_BENCH_TRANSLATION
#include "tk_entry_rows.def"
  // These two are added by hand and reuse the loops above, with normalized inputs: the first
  // returns its result, the second also stores two corners.
  rows.push_back({"trans_coord_float_UNDEFINED", nearest_translation_loop<trans_coord_float_UNDEFINED, true>, true});
  rows.push_back({"trans_coord_float_float_UNDEFINED",
                  linear_translation_loop<trans_coord_float_float_UNDEFINED, true>, true});
#undef TK_BENCH_FORMAT
#undef TK_BENCH_DECODE_pixel
#undef TK_BENCH_DECODE_value
#undef TK_BENCH_DECODE_none
#undef TK_BENCH_LINEAR_read
#undef TK_BENCH_LINEAR_none
#undef TK_BENCH_ENCODE_sample
#undef TK_BENCH_ENCODE_none
#undef TK_BENCH_TRANSLATE_returned
#undef TK_BENCH_TRANSLATE_stored
#undef TK_BENCH_TRANSLATE_corners
#undef TK_BENCH_TRANSLATE_none
#undef TK_BENCH_TRANSLATION
}

}  // namespace bench
