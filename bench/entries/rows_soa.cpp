// Rows of the structure-of-arrays entries for groups of 4, 8 and 16
// work-items (one call per group), and the per-work-item equivalent of a
// group read: N nearest reads.
#include <utility>

#include "bench/entries/harness.h"

namespace bench {
namespace {

// Maps a group size to its signed and unsigned vector types. The primary template has no
// definition, so a group size other than 4, 8 or 16 fails to compile.
template <int N> struct Lanes;
template <> struct Lanes<4> { using I = tk_int4; using U = tk_uint4; };
template <> struct Lanes<8> { using I = tk_int8; using U = tk_uint8; };
template <> struct Lanes<16> { using I = tk_int16; using U = tk_uint16; };

// Per-group inputs: lane i of group k is work-item i.
template <int N>
struct GroupInputs {
  using I = typename Lanes<N>::I;
  using U = typename Lanes<N>::U;
  // The in and mix vectors hold the same work-items' coordinates from the matching scalar tables,
  // and inside is a lane mask for the masked gathers.
  I x_in[kInputs], y_in[kInputs], x_mix[kInputs], y_mix[kInputs], inside[kInputs];
  U colour[kInputs];
  void* texel[kInputs][N];  // into the store
};

// Built once per group size on the first call, which happens in the warm-up repetition of the
// first row that uses it.
template <int N>
const GroupInputs<N>& groups() {
  static const GroupInputs<N>* g = [] {
    static GroupInputs<N> t;
    const Inputs& in = inputs();
    for (int k = 0; k < kInputs; ++k)
      for (int i = 0; i < N; ++i) {
        // Consecutive lanes take consecutive table entries, wrapping at 1024: with N = 16, lane 0
        // of group 64 is 64 * 16 = 1024, which is entry 0 again.
        int j = (k * N + i) & kMask;
        t.x_in[k][i] = in.coord_in[j][0], t.y_in[k][i] = in.coord_in[j][1];
        t.x_mix[k][i] = in.coord_mix[j][0], t.y_mix[k][i] = in.coord_mix[j][1];
        // All bits set means inside. N is a multiple of 4, so j & 3 equals i & 3 and lanes 0, 4, 8
        // and 12, as far as the group has them, are masked off in every group.
        t.inside[k][i] = (j & 3) ? -1 : 0;
        // Lanes walk through the four channels in turn, so lane 5 takes channel 1 of its entry.
        t.colour[k][i] = in.colour_u[j][i & 3];
        // The 16-byte spacing is independent of the format: it keeps each pointer aligned to 16
        // bytes and leaves room for a texel of any size up to that.
        t.texel[k][i] = pixels().bytes + in.texel[j] * 16;
      }
    return &t;
  }();
  return *g;
}

// The lanes of one group get N neighbouring texels that never overlap, since N is far below the
// 1024 slots; later groups wrap around and overwrite earlier ones.
template <int N, int Bytes>
void* target(int k, int i) {
  return write_target() + ((k * N + i) & kMask) * Bytes;
}

template <auto F, int N, int Bytes, bool Clamp>
void read_loop(int calls) {
  const GroupInputs<N>& g = groups<N>();
  const auto* x = Clamp ? g.x_mix : g.x_in;
  const auto* y = Clamp ? g.y_mix : g.y_in;
  const ImageDescriptor* d = image<Bytes>();
  typename Lanes<N>::U out[4];  // vectors are aligned to their size
  uint32_t acc = 0;
  for (int i = 0; i < calls; ++i) {
    int k = i & kMask;
    // The entry takes a whole group's x and y vectors and fills four output vectors.
    F(d, x[k], y[k], pixels().bytes, &out[0], &out[1], &out[2], &out[3]);
    // Sampling the first and last output is enough, because a single call produces all four.
    acc ^= word(out[0]) ^ word(out[3]);
  }
  g_sink = acc;
}

// The index sequence 0 .. N-1 exists only to expand one pointer argument per lane, as the entries
// take N separate pointers.
template <auto F, int N, int Bytes, size_t... L>
void write_group_loop(int calls, std::index_sequence<L...>) {
  const GroupInputs<N>& g = groups<N>();
  for (int i = 0; i < calls; ++i) {
    int k = i & kMask;
    // After the N targets come four colour vectors, taken from four successive groups. The mask
    // wraps them at the end of the table: group 1023 uses 1023, 0, 1 and 2.
    F(target<N, Bytes>(k, L)..., g.colour[k], g.colour[(k + 1) & kMask], g.colour[(k + 2) & kMask],
      g.colour[(k + 3) & kMask]);
  }
  g_sink = word(*write_target());
}

// Supplies the index sequence and leaves a plain function of the call count, the only shape a Row
// can hold. The gather and address loops are wrapped in the same way.
template <auto F, int N, int Bytes>
void write_loop(int calls) {
  write_group_loop<F, N, Bytes>(calls, std::make_index_sequence<N>());
}

template <auto F, int N, bool Masked, size_t... L>
void gather_group_loop(int calls, std::index_sequence<L...>) {
  const GroupInputs<N>& g = groups<N>();
  typename Lanes<N>::U out[4];  // vectors are aligned to their size
  uint32_t acc = 0;
  for (int i = 0; i < calls; ++i) {
    int k = i & kMask;
    // Masked entries take the lane mask as an extra first argument. The branch is chosen at
    // compile time, so only the call that fits the entry's signature is instantiated.
    if constexpr (Masked)
      F(g.inside[k], g.texel[k][L]..., &out[0], &out[1], &out[2], &out[3]);
    else
      F(g.texel[k][L]..., &out[0], &out[1], &out[2], &out[3]);
    acc ^= word(out[0]) ^ word(out[3]);
  }
  g_sink = acc;
}

template <auto F, int N, bool Masked>
void gather_loop(int calls) {
  gather_group_loop<F, N, Masked>(calls, std::make_index_sequence<N>());
}

// Uses the mixed coordinates, so the bounds test sees lanes on both sides of the image edge.
template <auto F, int N>
void inside_loop(int calls) {
  const GroupInputs<N>& g = groups<N>();
  const ImageDescriptor* d = image<4>();
  uint32_t acc = 0;
  for (int i = 0; i < calls; ++i) acc ^= word(F(d, g.x_mix[i & kMask], g.y_mix[i & kMask]));
  g_sink = acc;
}

template <auto F, int N, size_t... L>
void address_group_loop(int calls, std::index_sequence<L...>) {
  const GroupInputs<N>& g = groups<N>();
  const ImageDescriptor* d = image<4>();
  void* addr[N] = {};
  uintptr_t acc = 0;
  for (int i = 0; i < calls; ++i) {
    int k = i & kMask;
    // Addresses are computed for inside coordinates only, and the entry stores one pointer per
    // lane.
    F(d, g.x_in[k], g.y_in[k], pixels().bytes, &addr[L]...);
    acc ^= uintptr_t(addr[0]) ^ uintptr_t(addr[N - 1]);
  }
  // The pointers are folded at full width and cut to 32 bits only here, to fit the sink.
  g_sink = uint32_t(acc);
}

template <auto F, int N>
void address_loop(int calls) {
  address_group_loop<F, N>(calls, std::make_index_sequence<N>());
}

// A group read done per work-item: N scalar CLAMP reads of the group's lanes.
template <int N>
void per_work_item_loop(int calls) {
  const GroupInputs<N>& g = groups<N>();
  const ImageDescriptor* d = image<4>();
  uint32_t acc = 0;
  for (int i = 0; i < calls; ++i) {
    int k = i & kMask;
    for (int l = 0; l < N; ++l)
      acc ^= word(read_sample_NEAREST_CLAMP_RGBA_UNSIGNED_INT8(tk_int4{g.x_mix[k][l], g.y_mix[k][l], 0, 0}, d,
                                                                 pixels().bytes));
  }
  g_sink = acc;
}

}  // namespace

void add_soa_rows(std::vector<Row>& rows) {
#define TK_BENCH_FORMAT(O, T) #O "_" #T
// N comes from the row and selects the vector types and the group table; the format again fixes
// the texel size and whether the row is core.
#define TK_ROW_soa_read(NAME, O, T, CLS, N, FORM, FILTER, BORDER, ...)                                      \
  rows.push_back({#NAME, read_loop<NAME, N, texel_bytes(TK_BENCH_FORMAT(O, T)), clamps(#BORDER)>,            \
                  core_format(TK_BENCH_FORMAT(O, T))});
#define TK_ROW_soa_write(NAME, O, T, CLS, N, ...)                                                           \
  rows.push_back({#NAME, write_loop<NAME, N, texel_bytes(TK_BENCH_FORMAT(O, T))>, core_format(TK_BENCH_FORMAT(O, T))});
#include "tk_entry_rows.def"
#undef TK_BENCH_FORMAT

  // The helpers a kernel calls around a group read, each through its first
  // image access, and a group read done per work-item.
#define TK_BENCH_GATHER_gather(NAME, N) rows.push_back({#NAME, gather_loop<NAME, N, false>, true});
#define TK_BENCH_GATHER_gather_masked(NAME, N) rows.push_back({#NAME, gather_loop<NAME, N, true>, true});
// FORM is gather or gather_masked, and the helper turns that word into the Masked argument of the
// loop.
#define TK_ROW_soa_gather(NAME, O, T, CLS, N, FORM, ...) TK_BENCH_GATHER_##FORM(NAME, N)
#define TK_BENCH_BOUNDS_inside_ro(NAME, N) rows.push_back({#NAME, inside_loop<NAME, N>, true});
// Adds two rows: the address helper itself and the scalar baseline for the same group size. The
// baseline's name starts with the number N, so it is filtered like any entry row.
#define TK_BENCH_BOUNDS_addresses_ro(NAME, N)                                                               \
  rows.push_back({#NAME, address_loop<NAME, N>, true});                                                     \
  rows.push_back({#N " x read_sample_NEAREST_CLAMP_RGBA_UNSIGNED_INT8 (per-work-item group)",               \
                  per_work_item_loop<N>, true});
// Bounds rows with these access words add nothing, which leaves one set of rows, the ro one, for
// each helper.
#define TK_BENCH_BOUNDS_inside_wo(...)
#define TK_BENCH_BOUNDS_inside_rw(...)
#define TK_BENCH_BOUNDS_addresses_rw(...)
// Two words are pasted here: inside with ro gives TK_BENCH_BOUNDS_inside_ro. Every combination
// that occurs in the table needs a helper, even an empty one.
#define TK_ROW_soa_bounds(NAME, O, T, CLS, N, FORM, FILTER, BORDER, MODE, NORM, ACCESS) \
  TK_BENCH_BOUNDS_##FORM##_##ACCESS(NAME, N)
#include "tk_entry_rows.def"
#undef TK_BENCH_GATHER_gather
#undef TK_BENCH_GATHER_gather_masked
#undef TK_BENCH_BOUNDS_inside_ro
#undef TK_BENCH_BOUNDS_addresses_ro
#undef TK_BENCH_BOUNDS_inside_wo
#undef TK_BENCH_BOUNDS_inside_rw
#undef TK_BENCH_BOUNDS_addresses_rw
}

}  // namespace bench
