// The image built-ins of PoCL's CPU device, served by texelkit's entries.
//
// PoCL's kernels call read_image{f,i,ui} and write_image{f,i,ui} under its
// `_cl_`-prefixed OpenCL C names; in its x86-64 kernel library they are plain
// System V functions taking the image record and the sampler word as
// pointers. Each built-in here has that name and signature. It reads PoCL's
// image record, fills a texelkit ImageDescriptor on its stack (only the fields
// the entries read), translates the coordinate once for the sampler (no format
// involved), then switches on the image's channel order and data type to the
// read or write entry of that format. Compiled to bitcode with the library's
// own flags but left unoptimized (the kernel's optimizer works on it after
// inlining, where __builtin_constant_p of the sampler is decided), and merged
// into PoCL's kernel library (texelkit-pocl), the entries inline into the
// built-ins and the built-ins into the kernel; a constant sampler folds the
// sampler switch away.
//
// Whatever texelkit has no entry for (a channel order or data type outside
// frame/formats.def, a sampler whose result OpenCL leaves undefined, a read
// whose colour class does not match the image's) calls PoCL's own built-in,
// kept in the merged library under the name TKP_STOCK_PREFIX + its name.

#include <stdint.h>

#include <CL/cl.h>

#include "texelkit/texelkit.h"

#define TKP_INLINE inline __attribute__((always_inline))
// The built-ins inline into every kernel call site (their entries inline into
// them already); PoCL's own built-ins, the fallback, stay calls.
#define TKP_BUILTIN extern "C" __attribute__((visibility("default"), always_inline))
#define TKP_STOCK_PREFIX "_texelkit_pocl_stock_"

namespace {

typedef float tkp_float2 __attribute__((ext_vector_type(2)));
typedef int32_t tkp_int2 __attribute__((ext_vector_type(2)));

// PoCL's per-image record (its device header pocl_image_types.h): the fields
// in their order, 32-bit integers after the data pointer.
struct PoclImage {
  unsigned char* data;
  int32_t width, height, depth, array_size, row_pitch, slice_pitch;
  int32_t mip_levels, samples, order, type, channels, elem_size;
};

// The sampler word's bits, as PoCL's kernel headers define CLK_*.
constexpr uint32_t kNormalized = 0x01, kAddressMask = 0x0E, kFilterLinear = 0x20;
#define TKP_SAMPLER_WORD(s) uint32_t(uintptr_t(s))
constexpr uint32_t kAddrNone = 0x00, kAddrClampToEdge = 0x02, kAddrClamp = 0x04, kAddrRepeat = 0x06,
                   kAddrMirrored = 0x08;

// Every read of the record goes through these two. The record does not change
// while a kernel runs, and the build marks these loads invariant (it compiles
// them as non-temporal loads and rewrites that mark into !invariant.load,
// tkpocl_invariant.py): the kernel's optimizer then hoists them out of the
// work-item loops, where it could not otherwise tell the record apart from
// the texels the kernel writes.
TKP_INLINE int32_t field(const int32_t& f) { return __builtin_nontemporal_load(&f); }
TKP_INLINE unsigned char* data(const PoclImage* img) {
  return reinterpret_cast<unsigned char*>(
      __builtin_nontemporal_load(reinterpret_cast<const uint64_t*>(&img->data)));
}

// The colour classes: what read_image{f,i,ui} return and write_image{f,i,ui}
// take.
#define TKP_CLASS_ID_float4 0
#define TKP_CLASS_ID_int4 1
#define TKP_CLASS_ID_uint4 2
template <class V> struct ClassOf;
template <> struct ClassOf<tk_float4> { static constexpr int id = TKP_CLASS_ID_float4; };
template <> struct ClassOf<tk_int4> { static constexpr int id = TKP_CLASS_ID_int4; };
template <> struct ClassOf<tk_uint4> { static constexpr int id = TKP_CLASS_ID_uint4; };

// Each colour class has one format served in line, the one kernels use most
// (four 8-bit channels), tested for first with a test of its own (in_line)
// and read or written in place. Any other format goes through the class's
// format switch: in line for writes and linear reads, and for nearest reads
// one call of an out-of-line function holding it. The test is loop invariant,
// so the kernel's optimizer unswitches the work-item loop on it wherever the
// code the two loops would share is small: a nearest read with integer
// coordinates and a write, a write alone. The loop of the in-line format is
// then left with no format dispatch at all. (Nearest reads call out of line
// because their switch would be shared code for the write's test; a linear
// read's coordinate translation is too big to share anyway, so its switch
// stays in line and costs its other formats no call.)
#define TKP_INLINE_float4(M) M(RGBA, UNORM_INT8)
#define TKP_INLINE_int4(M) M(RGBA, SIGNED_INT8)
#define TKP_INLINE_uint4(M) M(RGBA, UNSIGNED_INT8)
// M(O, T) for the format colour class V serves in line.
#define TKP_IN_LINE_FORMAT(V, M) \
  if constexpr (ClassOf<V>::id == TKP_CLASS_ID_float4) { \
    TKP_INLINE_float4(M) \
  } else if constexpr (ClassOf<V>::id == TKP_CLASS_ID_int4) { \
    TKP_INLINE_int4(M) \
  } else { \
    TKP_INLINE_uint4(M) \
  }
// The float class's writes serve a second format in line, four half floats:
// a write alone (no read to pay for) is dominated by the dispatch, and with
// a test of its own a write-only loop of that format takes one branch that
// always goes the same way around the format switch, in place of its jump
// table. Its test comes after the first one's, so the loops of the first
// format keep theirs as they were.
#define TKP_INLINE_WRITE_float4(M) M(RGBA, HALF_FLOAT)
#define TKP_OUT_OF_LINE __attribute__((noinline))

// The format switches run on a dense number, the row of the format in
// frame/formats.def (1 to 53; 0 for a format texelkit lacks), looked up once
// from PoCL's channel order and data type (the OpenCL enum values): dense
// case labels make each switch a jump table, and the lookup, from the
// invariant record into a constant table, leaves the work-item loops.
constexpr uint32_t kOrderBase = 0x10B0, kTypeBase = 0x10D0, kSpan = 32;
struct FormatRows {
  uint8_t row[kSpan][kSpan];
  uint8_t in_line[kSpan][kSpan];  // 1 + the colour class served in line, else 0
  uint8_t in_line_write[kSpan][kSpan];  // 1 for the float class's second in-line write format, else 0
};
constexpr FormatRows make_format_rows() {
  FormatRows t{};
  int n = 0;
#define TK_FORMAT(O, T, ...) t.row[CL_##O - kOrderBase][CL_##T - kTypeBase] = uint8_t(++n);
#include "texelkit/formats.def"
#define TKP_MARK(O, T) t.in_line[CL_##O - kOrderBase][CL_##T - kTypeBase] = mark;
  uint8_t mark = TKP_CLASS_ID_float4 + 1;
  TKP_INLINE_float4(TKP_MARK)
  mark = TKP_CLASS_ID_int4 + 1;
  TKP_INLINE_int4(TKP_MARK)
  mark = TKP_CLASS_ID_uint4 + 1;
  TKP_INLINE_uint4(TKP_MARK)
#undef TKP_MARK
#define TKP_MARK_WRITE(O, T) t.in_line_write[CL_##O - kOrderBase][CL_##T - kTypeBase] = 1;
  TKP_INLINE_WRITE_float4(TKP_MARK_WRITE)
#undef TKP_MARK_WRITE
  return t;
}
constexpr FormatRows kFormatRows = make_format_rows();
constexpr uint32_t format_key(uint32_t order, uint32_t type) { return kFormatRows.row[order - kOrderBase][type - kTypeBase]; }
// The table's last row and column name no format, and an order or type
// outside the table reads them: the lookup is one load without a test, so
// that nothing conditional keeps it inside the work-item loops.
constexpr bool last_row_and_column_empty() {
  for (uint32_t i = 0; i < kSpan; ++i)
    if (kFormatRows.row[kSpan - 1][i] != 0 || kFormatRows.row[i][kSpan - 1] != 0) return false;
  return true;
}
static_assert(last_row_and_column_empty(), "an order or type at the table's edge");
// The table's cell of the image's order and type.
struct Cell {
  uint32_t order, type;
};
TKP_INLINE Cell cell(const PoclImage* img) {
  uint32_t o = uint32_t(field(img->order)) - kOrderBase, t = uint32_t(field(img->type)) - kTypeBase;
  return {o < kSpan - 1 ? o : kSpan - 1, t < kSpan - 1 ? t : kSpan - 1};
}
TKP_INLINE uint32_t format_key(const PoclImage* img) {
  Cell c = cell(img);
  return kFormatRows.row[c.order][c.type];
}

// Whether the image's format is the one colour class V serves in line: a
// lookup of its own, not a comparison of the format key, so that the
// optimizer keeps it a branch apart from the format switch (a comparison of
// the key would merge into the switch, which no loop is unswitched on).
template <class V>
TKP_INLINE bool in_line(const PoclImage* img) {
  Cell c = cell(img);
  return kFormatRows.in_line[c.order][c.type] == ClassOf<V>::id + 1;
}

// Whether the image's format is the float class's second in-line write
// format: a lookup of its own again, apart from both the first test and the
// format switch.
TKP_INLINE bool in_line_write(const PoclImage* img) {
  Cell c = cell(img);
  return kFormatRows.in_line_write[c.order][c.type] != 0;
}

// Which format keys each colour class serves (bit `key`): the cases of its
// format switches.
constexpr uint64_t served_keys(int class_id) {
  uint64_t keys = 0;
  int n = 0;
#define TK_FORMAT(O, T, B, CLASS, ...) \
  ++n; \
  if (TKP_CLASS_ID_##CLASS == class_id) keys |= uint64_t(1) << n;
#include "texelkit/formats.def"
  return keys;
}
constexpr int format_count() {
  int n = 0;
#define TK_FORMAT(...) ++n;
#include "texelkit/formats.def"
  return n;
}
static_assert(format_count() < 64, "a key past 63");
template <class V>
TKP_INLINE bool served(uint32_t key) {
  constexpr uint64_t keys = served_keys(ClassOf<V>::id);
  return ((keys >> key) & 1) != 0;
}

// The six image types: how many spatial axes, and which coordinate lane (if
// any) is the array layer.
enum class Kind { D1, D1Buffer, D1Array, D2, D2Array, D3 };
constexpr int spatial_axes(Kind k) { return k == Kind::D3 ? 3 : (k == Kind::D2 || k == Kind::D2Array) ? 2 : 1; }
constexpr int layer_lane(Kind k) { return k == Kind::D1Array ? 1 : k == Kind::D2Array ? 2 : -1; }

// Coordinates of any of the kernel's shapes as four lanes, absent lanes 0.
TKP_INLINE tk_float4 lanes(float c) { return tk_float4{c, 0.0f, 0.0f, 0.0f}; }
TKP_INLINE tk_float4 lanes(tkp_float2 c) { return tk_float4{c.x, c.y, 0.0f, 0.0f}; }
TKP_INLINE tk_float4 lanes(tk_float4 c) { return c; }
TKP_INLINE tk_int4 lanes(int32_t c) { return tk_int4{c, 0, 0, 0}; }
TKP_INLINE tk_int4 lanes(tkp_int2 c) { return tk_int4{c.x, c.y, 0, 0}; }
TKP_INLINE tk_int4 lanes(tk_int4 c) { return c; }

// The descriptor of the image (of one layer, for an array): the axes it has
// from the record, the others size 1 and pitch 0; boundsMask selects exactly
// the axes it has. Every field follows from the size and the pitch.
template <Kind K>
TKP_INLINE void describe(tk_int4 size, tk_int4 pitch, ImageDescriptor* d) {
  constexpr int axes = spatial_axes(K);
  d->size = size;
  d->maxCoord = size - 1;
  d->sizeF = __builtin_convertvector(size, tk_float4);
  d->pitch = pitch;
  d->boundsMask = axes == 1 ? 0x000Fu : axes == 2 ? 0x00FFu : 0x0FFFu;
}
template <Kind K>
TKP_INLINE void describe(const PoclImage* img, ImageDescriptor* d) {
  constexpr int axes = spatial_axes(K);
  int32_t w = field(img->width), h = axes >= 2 ? field(img->height) : 1, depth = axes >= 3 ? field(img->depth) : 1;
  describe<K>(tk_int4{w, h, depth, 1},
              tk_int4{field(img->elem_size) * field(img->channels), axes >= 2 ? field(img->row_pitch) : 0,
                      axes >= 3 ? field(img->slice_pitch) : 0, 0},
              d);
}

// The layer of an array read: rint of a float layer coordinate (a NaN lands
// on layer 0), an integer one as it is, clamped to the layers.
TKP_INLINE int32_t layer_index(const PoclImage* img, float layer) {
  return int32_t(__builtin_fminf(__builtin_fmaxf(__builtin_rintf(layer), 0.0f), float(field(img->array_size) - 1)));
}
TKP_INLINE int32_t layer_index(const PoclImage* img, int32_t layer) {
  int32_t n = field(img->array_size) - 1;
  return layer < 0 ? 0 : layer > n ? n : layer;
}
// The layers' texels start one layer pitch apart.
template <Kind K, class T>
TKP_INLINE const unsigned char* layer_base(const PoclImage* img, T layer) {
  if constexpr (layer_lane(K) < 0) {
    (void)layer;
    return data(img);
  } else {
    return data(img) + int64_t(layer_index(img, layer)) * field(img->slice_pitch);
  }
}

// The spatial lanes of a coordinate: the layer lane of an array zeroed.
template <Kind K, class V>
TKP_INLINE V spatial(V c) {
  if constexpr (layer_lane(K) >= 0) c[layer_lane(K)] = 0;
  c.w = 0;
  return c;
}

// What every read starts with: the coordinate's spatial lanes, the
// descriptor of the image (of its layer), and the address of that layer's
// texels.
template <Kind K, class V4>
TKP_INLINE const void* prepare(const PoclImage* img, V4 all, V4* c, ImageDescriptor* d) {
  *c = spatial<K>(all);
  describe<K>(img, d);
  return layer_base<K>(img, all[layer_lane(K) & 3]);
}

// One case per format of the wanted colour class (float4, int4, uint4), and
// per format with linear reads.
#define TKP_CLASS_float4_float4(...) __VA_ARGS__
#define TKP_CLASS_float4_int4(...)
#define TKP_CLASS_float4_uint4(...)
#define TKP_CLASS_int4_float4(...)
#define TKP_CLASS_int4_int4(...) __VA_ARGS__
#define TKP_CLASS_int4_uint4(...)
#define TKP_CLASS_uint4_float4(...)
#define TKP_CLASS_uint4_int4(...)
#define TKP_CLASS_uint4_uint4(...) __VA_ARGS__
#define TKP_LINEAR_0(...)
#define TKP_LINEAR_1(...) __VA_ARGS__
#define TKP_KEY(O, T) format_key(CL_##O, CL_##T)

// PoCL's built-in of the same name and signature is Stock, a template
// argument. The out-of-line half of a nearest read takes the built-in's own
// arguments (the image, the sampler word and the coordinate) and the
// descriptor's size and pitch, all in registers, and calls Stock itself for
// a format it does not serve: in the work-item loop it is one call, nothing
// is stored for it, and the record fields both halves use are loaded ahead
// of the test, where they leave the loop.

// Nearest read of texel `c` (CLAMP: bounds-tested, border colour outside;
// otherwise every coordinate is inside), projected to the edge first when
// kProject.
#define TKP_NEAREST_TEXEL(O, T) \
  return kClamp ? read_sample_NEAREST_CLAMP_##O##_##T(c, d, base) : read_sample_NEAREST_NO_CLAMP_##O##_##T(c, d, base);
#define TKP_NEAREST(O, T) \
  case TKP_KEY(O, T): \
    TKP_NEAREST_TEXEL(O, T)
template <class V, Kind K, bool kClamp, bool kProject, auto Stock, class C>
TKP_OUT_OF_LINE V read_nearest_any(const PoclImage* img, const void* sampler, C coord, tk_int4 c, const void* base,
                                   tk_int4 size, tk_int4 pitch) {
  ImageDescriptor descriptor;
  const ImageDescriptor* d = &descriptor;
  describe<K>(size, pitch, &descriptor);
  if constexpr (kProject) c = ProjectToEdgeInt(c, d);
  if constexpr (ClassOf<V>::id == 0) {
    switch (format_key(img)) {
#define TK_FORMAT(O, T, B, CLASS, ...) TKP_CLASS_##CLASS##_float4(TKP_NEAREST(O, T))
#include "texelkit/formats.def"
    }
  } else if constexpr (ClassOf<V>::id == 1) {
    switch (format_key(img)) {
#define TK_FORMAT(O, T, B, CLASS, ...) TKP_CLASS_##CLASS##_int4(TKP_NEAREST(O, T))
#include "texelkit/formats.def"
    }
  } else {
    switch (format_key(img)) {
#define TK_FORMAT(O, T, B, CLASS, ...) TKP_CLASS_##CLASS##_uint4(TKP_NEAREST(O, T))
#include "texelkit/formats.def"
    }
  }
  return Stock(img, sampler, coord);
}
template <class V, Kind K, bool kClamp, bool kProject, auto Stock, class C>
TKP_INLINE V read_nearest(const PoclImage* img, const void* sampler, C coord, tk_int4 c, const ImageDescriptor* d,
                          const void* base) {
  if (in_line<V>(img)) {
    if constexpr (kProject) c = ProjectToEdgeInt(c, d);
    TKP_IN_LINE_FORMAT(V, TKP_NEAREST_TEXEL)
  }
  return read_nearest_any<V, K, kClamp, kProject, Stock>(img, sampler, coord, c, base, d->size, d->pitch);
}
#undef TKP_NEAREST
#undef TKP_NEAREST_TEXEL

// Linear read of the corners c0, c1 with weights w.
#define TKP_LINEAR_TEXEL(O, T) \
  if constexpr (spatial_axes(K) == 1) \
    return kClamp ? read_sample_LINEAR1D_CLAMP_##O##_##T(c0, c1, w, d, base) \
                  : read_sample_LINEAR1D_NO_CLAMP_##O##_##T(c0, c1, w, d, base); \
  else if constexpr (spatial_axes(K) == 2) \
    return kClamp ? read_sample_LINEAR2D_CLAMP_##O##_##T(c0, c1, w, d, base) \
                  : read_sample_LINEAR2D_NO_CLAMP_##O##_##T(c0, c1, w, d, base); \
  else \
    return kClamp ? read_sample_LINEAR3D_CLAMP_##O##_##T(c0, c1, w, d, base) \
                  : read_sample_LINEAR3D_NO_CLAMP_##O##_##T(c0, c1, w, d, base);
#define TKP_LINEAR(O, T) \
  case TKP_KEY(O, T): \
    TKP_LINEAR_TEXEL(O, T)
template <Kind K, bool kClamp, auto Stock, class C>
TKP_INLINE tk_float4 read_linear(const PoclImage* img, const void* sampler, C coord, tk_int4 c0, tk_int4 c1,
                                 tk_float4 w, const ImageDescriptor* d, const void* base) {
  if (in_line<tk_float4>(img)) { TKP_INLINE_float4(TKP_LINEAR_TEXEL) }
  switch (format_key(img)) {
#define TK_FORMAT(O, T, B, CLASS, BORDER, LINEAR, ...) TKP_LINEAR_##LINEAR(TKP_LINEAR(O, T))
#include "texelkit/formats.def"
  }
  return Stock(img, sampler, coord);
}
#undef TKP_LINEAR
#undef TKP_LINEAR_TEXEL

// RESULT = the translation entry of the sampler's sampler-map row (ENTRY
// spells it from the mode and normalization); unnormalized REPEAT and
// MIRRORED_REPEAT have none: OpenCL leaves them undefined.
#define TKP_TRANSLATE(RESULT, ENTRY) \
  switch (addr) { \
    case kAddrNone: case kAddrClamp: RESULT = norm ? ENTRY(NONE_TRUE) : ENTRY(NONE_FALSE); break; \
    case kAddrClampToEdge: RESULT = norm ? ENTRY(CLAMP_TO_EDGE_TRUE) : ENTRY(CLAMP_TO_EDGE_FALSE); break; \
    case kAddrRepeat: \
      if (!norm) return Stock(img, sampler, coord); \
      RESULT = ENTRY(REPEAT_TRUE); \
      break; \
    case kAddrMirrored: \
      if (!norm) return Stock(img, sampler, coord); \
      RESULT = ENTRY(MIRRORED_REPEAT_TRUE); \
      break; \
    default: return Stock(img, sampler, coord); \
  }
#define TKP_LINEAR_ENTRY(MODE_NORM) trans_coord_float_float_##MODE_NORM##_LINEAR(c, &d, &c0, &c1)
#define TKP_NEAREST_ENTRY(MODE_NORM) trans_coord_float_##MODE_NORM##_NEAREST(c, &d)

// A read with float coordinates and a sampler: the translation of the
// sampler's sampler-map row, then the format's read.
template <class V, Kind K, auto Stock, class C>
TKP_INLINE V read_float_coord(const PoclImage* img, const void* sampler, C coord) {
  tk_float4 c;
  ImageDescriptor d;
  const void* base = prepare<K>(img, lanes(coord), &c, &d);
  uint32_t s = TKP_SAMPLER_WORD(sampler), addr = s & kAddressMask;
  bool norm = (s & kNormalized) != 0;
  // CLAMP_TO_EDGE's translations keep every coordinate inside, where the
  // bounds-tested read gives the same texels as the plain one; a sampler the
  // compiler does not know (a kernel argument) takes the bounds-tested reads
  // only, so each format's code is there once instead of twice.
  bool clamp = __builtin_constant_p(addr) ? addr != kAddrClampToEdge : true;
  if (s & kFilterLinear) {
    if constexpr (ClassOf<V>::id != 0) {
      return Stock(img, sampler, coord);  // linear filtering of integer formats: undefined
    } else {
      tk_int4 c0, c1;
      tk_float4 w;
      TKP_TRANSLATE(w, TKP_LINEAR_ENTRY)
      return clamp ? read_linear<K, true, Stock>(img, sampler, coord, c0, c1, w, &d, base)
                   : read_linear<K, false, Stock>(img, sampler, coord, c0, c1, w, &d, base);
    }
  }
  tk_int4 t;
  TKP_TRANSLATE(t, TKP_NEAREST_ENTRY)
  return clamp ? read_nearest<V, K, true, false, Stock>(img, sampler, coord, t, &d, base)
               : read_nearest<V, K, false, false, Stock>(img, sampler, coord, t, &d, base);
}

// A read with integer coordinates: an unnormalized nearest sampler (or none,
// served as CLK_ADDRESS_NONE); CLAMP_TO_EDGE projects the coordinate first,
// inside each half of the nearest read (kProject), so that the projection is
// no code the two loops of an unswitched work-item loop share.
template <class V, Kind K, auto Stock, class C>
TKP_INLINE V read_int_coord(const PoclImage* img, const void* sampler, C coord) {
  tk_int4 c;
  ImageDescriptor d;
  const void* base = prepare<K>(img, lanes(coord), &c, &d);
  uint32_t s = TKP_SAMPLER_WORD(sampler), addr = s & kAddressMask;
  if ((s & (kFilterLinear | kNormalized)) != 0) return Stock(img, sampler, coord);  // undefined for integer coordinates
  switch (addr) {
    case kAddrNone: case kAddrClamp: return read_nearest<V, K, true, false, Stock>(img, sampler, coord, c, &d, base);
    case kAddrClampToEdge:
      return read_nearest<V, K, false, true, Stock>(img, sampler, coord, c, &d, base);
    default: return Stock(img, sampler, coord);  // REPEAT and MIRRORED_REPEAT need normalized coordinates
  }
}

// A write: the texel's address if the coordinate (and the layer) lies inside
// the image, then the format's encoder; a coordinate outside writes nothing.
template <class V, Kind K, auto Stock, class C>
TKP_INLINE void write(const PoclImage* img, C coord, V colour) {
  tk_int4 c = lanes(coord);
  constexpr int axes = spatial_axes(K);
  uint32_t x = uint32_t(c.x), y = axes >= 2 ? uint32_t(c.y) : 0u, z = axes >= 3 ? uint32_t(c.z) : 0u;
  uint32_t layer = layer_lane(K) >= 0 ? uint32_t(c[layer_lane(K) & 3]) : 0u;
  // Every field read unconditionally (no short circuit), so that the reads
  // leave the work-item loops.
  bool inside = (int(x < uint32_t(field(img->width))) & int(axes < 2 || y < uint32_t(field(img->height))) &
                 int(axes < 3 || z < uint32_t(field(img->depth))) &
                 int(layer_lane(K) < 0 || layer < uint32_t(field(img->array_size)))) != 0;
  int64_t layer_pitch = axes == 3 ? field(img->slice_pitch) : 0;
  void* texel = data(img) + int64_t(x) * (field(img->elem_size) * field(img->channels)) + int64_t(y) * field(img->row_pitch) +
                int64_t(z) * layer_pitch + int64_t(layer) * field(img->slice_pitch);
  // The write keeps its whole switch in line (a write is too little work to
  // pay for a call), behind one bounds test: a test in each case would count
  // as a loop-unswitching candidate of its own. No unreachable default
  // either: PoCL's work-item loops peel a work-item off around one.
#define TKP_WRITE_TEXEL(O, T) \
  write_sample_##O##_##T(colour, texel); \
  return;
#define TKP_WRITE(O, T) \
  case TKP_KEY(O, T): \
    TKP_WRITE_TEXEL(O, T)
  if (in_line<V>(img)) {
    if (inside) { TKP_IN_LINE_FORMAT(V, TKP_WRITE_TEXEL) }
    return;
  }
  if constexpr (ClassOf<V>::id == TKP_CLASS_ID_float4) {
    if (in_line_write(img)) {
      if (inside) { TKP_INLINE_WRITE_float4(TKP_WRITE_TEXEL) }
      return;
    }
  }
  uint32_t key = format_key(img);
  if (!served<V>(key)) return Stock(img, coord, colour);
  if (!inside) return;
  if constexpr (ClassOf<V>::id == 0) {
    switch (key) {
#define TK_FORMAT(O, T, B, CLASS, ...) TKP_CLASS_##CLASS##_float4(TKP_WRITE(O, T))
#include "texelkit/formats.def"
    }
  } else if constexpr (ClassOf<V>::id == 1) {
    switch (key) {
#define TK_FORMAT(O, T, B, CLASS, ...) TKP_CLASS_##CLASS##_int4(TKP_WRITE(O, T))
#include "texelkit/formats.def"
    }
  } else {
    switch (key) {
#define TK_FORMAT(O, T, B, CLASS, ...) TKP_CLASS_##CLASS##_uint4(TKP_WRITE(O, T))
#include "texelkit/formats.def"
    }
  }
}
#undef TKP_WRITE_TEXEL
#undef TKP_WRITE

}  // namespace

// The 144 built-ins, from builtins.def: for every image type, the nine reads
// of its read-only and read-write forms, the three writes of its write-only
// and read-write forms.
#define TKP_READ_SAMPLED(RET, SUFFIX, MANGLED_NAME, IMAGE, KIND, COORD, MCOORD, READ) \
  extern "C" RET tkp_stock_##SUFFIX(const void*, const void*, COORD) \
      __asm__(TKP_STOCK_PREFIX MANGLED_NAME IMAGE "11ocl_sampler" MCOORD); \
  TKP_BUILTIN RET tkp_##SUFFIX(const void* image, const void* sampler, COORD coord) \
      __asm__(MANGLED_NAME IMAGE "11ocl_sampler" MCOORD); \
  RET tkp_##SUFFIX(const void* image, const void* sampler, COORD coord) { \
    return READ<RET, Kind::KIND, tkp_stock_##SUFFIX>(static_cast<const PoclImage*>(image), sampler, coord); \
  }

// A read without a sampler is the read with CLK_ADDRESS_NONE; its stock
// built-in takes no sampler word.
#define TKP_READ_PLAIN(RET, SUFFIX, MANGLED_NAME, IMAGE, KIND, COORD, MCOORD) \
  extern "C" RET tkp_stock_##SUFFIX(const void*, COORD) __asm__(TKP_STOCK_PREFIX MANGLED_NAME IMAGE MCOORD); \
  static RET tkp_stock_no_sampler_##SUFFIX(const void* image, const void*, COORD coord) { \
    return tkp_stock_##SUFFIX(image, coord); \
  } \
  TKP_BUILTIN RET tkp_##SUFFIX(const void* image, COORD coord) __asm__(MANGLED_NAME IMAGE MCOORD); \
  RET tkp_##SUFFIX(const void* image, COORD coord) { \
    return read_int_coord<RET, Kind::KIND, tkp_stock_no_sampler_##SUFFIX>( \
        static_cast<const PoclImage*>(image), reinterpret_cast<const void*>(uintptr_t(kAddrNone)), coord); \
  }

#define TKP_WRITE_ONE(RET, SUFFIX, MANGLED_NAME, IMAGE, KIND, COORD, MCOORD, MCOLOUR) \
  extern "C" void tkp_stock_##SUFFIX(const void*, COORD, RET) \
      __asm__(TKP_STOCK_PREFIX MANGLED_NAME IMAGE MCOORD MCOLOUR); \
  TKP_BUILTIN void tkp_##SUFFIX(const void* image, COORD coord, RET colour) \
      __asm__(MANGLED_NAME IMAGE MCOORD MCOLOUR); \
  void tkp_##SUFFIX(const void* image, COORD coord, RET colour) { \
    write<RET, Kind::KIND, tkp_stock_##SUFFIX>(static_cast<const PoclImage*>(image), coord, colour); \
  }

// One image type in one access qualifier: the three reads of each colour class.
#define TKP_READS(KIND, TAG, IMAGE, FCOORD, MFCOORD, ICOORD, MICOORD) \
  TKP_READ_SAMPLED(tk_float4, f_##TAG##_sf, "_Z15_cl_read_imagef", IMAGE, KIND, FCOORD, MFCOORD, read_float_coord) \
  TKP_READ_SAMPLED(tk_float4, f_##TAG##_si, "_Z15_cl_read_imagef", IMAGE, KIND, ICOORD, MICOORD, read_int_coord) \
  TKP_READ_PLAIN(tk_float4, f_##TAG##_i, "_Z15_cl_read_imagef", IMAGE, KIND, ICOORD, MICOORD) \
  TKP_READ_SAMPLED(tk_int4, i_##TAG##_sf, "_Z15_cl_read_imagei", IMAGE, KIND, FCOORD, MFCOORD, read_float_coord) \
  TKP_READ_SAMPLED(tk_int4, i_##TAG##_si, "_Z15_cl_read_imagei", IMAGE, KIND, ICOORD, MICOORD, read_int_coord) \
  TKP_READ_PLAIN(tk_int4, i_##TAG##_i, "_Z15_cl_read_imagei", IMAGE, KIND, ICOORD, MICOORD) \
  TKP_READ_SAMPLED(tk_uint4, ui_##TAG##_sf, "_Z16_cl_read_imageui", IMAGE, KIND, FCOORD, MFCOORD, read_float_coord) \
  TKP_READ_SAMPLED(tk_uint4, ui_##TAG##_si, "_Z16_cl_read_imageui", IMAGE, KIND, ICOORD, MICOORD, read_int_coord) \
  TKP_READ_PLAIN(tk_uint4, ui_##TAG##_i, "_Z16_cl_read_imageui", IMAGE, KIND, ICOORD, MICOORD)

// The three writes; MICOLOUR is the int4 colour's mangling, a substitution
// where the coordinate is int4 already.
#define TKP_WRITES(KIND, TAG, IMAGE, ICOORD, MICOORD, MICOLOUR) \
  TKP_WRITE_ONE(tk_float4, wf_##TAG, "_Z16_cl_write_imagef", IMAGE, KIND, ICOORD, MICOORD, "Dv4_f") \
  TKP_WRITE_ONE(tk_int4, wi_##TAG, "_Z16_cl_write_imagei", IMAGE, KIND, ICOORD, MICOORD, MICOLOUR) \
  TKP_WRITE_ONE(tk_uint4, wui_##TAG, "_Z17_cl_write_imageui", IMAGE, KIND, ICOORD, MICOORD, "Dv4_j")

#define TKP_IMAGE(KIND, TAG, MIMAGE, FCOORD, MFCOORD, ICOORD, MICOORD, MICOLOUR) \
  TKP_READS(KIND, TAG##_ro, MIMAGE "_ro", FCOORD, MFCOORD, ICOORD, MICOORD) \
  TKP_READS(KIND, TAG##_rw, MIMAGE "_rw", FCOORD, MFCOORD, ICOORD, MICOORD) \
  TKP_WRITES(KIND, TAG##_wo, MIMAGE "_wo", ICOORD, MICOORD, MICOLOUR) \
  TKP_WRITES(KIND, TAG##_rw, MIMAGE "_rw", ICOORD, MICOORD, MICOLOUR)

#include "pocl/builtins.def"
