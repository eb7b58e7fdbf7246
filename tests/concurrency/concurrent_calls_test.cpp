// Every family of entries called from many threads at once on shared images
// and descriptors: translations, nearest and linear reads, decoders, the
// bounds and address primitives, group reads, scalar and group writes (each
// thread to texels of its own), the vector routines (a sample called
// directly, every one through its IR shim) and the fallback and
// pass-through entries. Every
// result, and the written image at the end, must equal what one thread
// computed beforehand.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "codecs/encode_reference.h"
#include "coords/nearest_reference.h"
#include "sampling/read_reference.h"
#include "soa/soa_entries.h"
#include "vecsupport/routines.h"

namespace {

using Bytes = std::vector<uint8_t>;

template <class T>
void append(Bytes& out, const T& v) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), p, p + sizeof v);
}

// A shared 8 x 6 x 3 image of random bytes with padded rows and slices.
struct Image {
  ImageDescriptor desc;
  std::vector<uint8_t> memory;
  uint8_t* base;
  Image(int texel, std::mt19937& rng) : desc(tktest::make_descriptor(8, 6, 3, texel, 0x0FFF, 16, 32)) {
    memory.resize(size_t(3 * desc.pitch.z + 16));
    for (uint8_t& b : memory) b = uint8_t(rng());
    base = memory.data() + (16 - uintptr_t(memory.data()) % 16) % 16;
    desc.pixels = base;
  }
};

// One image per texel size, and the inputs every thread shares.
struct Shared {
  std::mt19937 rng{2024};
  std::unique_ptr<Image> by_size[17];
  std::vector<tk_int4> coords;    // inside, next to and far outside the images
  std::vector<tk_float4> floats;  // ordinary, edge, huge, infinite and NaN lanes
  std::vector<uint32_t> words;
  Shared() {
    for (int s : {1, 2, 4, 8, 16}) by_size[s] = std::make_unique<Image>(s, rng);
    tkref::CoordSource source(7);
    for (int i = 0; i < 24; ++i) {
      coords.push_back(tk_int4{int(rng() % 12) - 2, int(rng() % 10) - 2, int(rng() % 5) - 1, int(rng() % 3)});
      floats.push_back(source.next(by_size[4]->desc));
    }
    coords.push_back(tk_int4{INT32_MIN, 0, INT32_MAX, 0});
    for (int i = 0; i < 256; ++i) words.push_back(rng());
  }
  const Image& image(int texel) const { return *by_size[texel]; }
  // Texel i of the image of that texel size, x fastest, wrapping after the last.
  const uint8_t* texel(int texel, int i) const {
    const Image& im = image(texel);
    return im.base + (i % 8) * im.desc.pitch.x + (i / 8 % 6) * im.desc.pitch.y + (i / 48 % 3) * im.desc.pitch.z;
  }
};

// The linear translations (the nearest ones are tkref::kTranslations).
using LinearTranslation = tk_float4 (*)(tk_float4, const ImageDescriptor*, tk_int4*, tk_int4*);
const LinearTranslation kLinear[] = {
    trans_coord_float_float_NONE_FALSE_LINEAR,  trans_coord_float_float_CLAMP_TO_EDGE_FALSE_LINEAR,
    trans_coord_float_float_NONE_TRUE_LINEAR,   trans_coord_float_float_CLAMP_TO_EDGE_TRUE_LINEAR,
    trans_coord_float_float_REPEAT_TRUE_LINEAR, trans_coord_float_float_MIRRORED_REPEAT_TRUE_LINEAR,
};

// Each thread writes only inside its own slot of the write buffer.
// The writes use the first kWriteBytes, the group fallbacks the rest.
constexpr size_t kWriteBytes = 16 * (tktest::kFormatCount + 3 * 9 * 16);
constexpr size_t kSlotBytes = kWriteBytes + 16 * 4 * 16;

// A job appends its results to out; `slot` is the caller's own write slot.
using Job = std::function<void(const Shared&, uint8_t* slot, Bytes& out)>;

void translations(const Shared& s, uint8_t*, Bytes& out) {
  const ImageDescriptor* d = &s.image(4).desc;
  for (tk_float4 c : s.floats) {
    for (const tkref::Translation& t : tkref::kTranslations) {
      alignas(16) tk_int4 stored;
      append(out, t.get(c, d));
      append(out, t.store(c, d, &stored));
      append(out, stored);
    }
    for (LinearTranslation t : kLinear) {
      alignas(16) tk_int4 lower, upper;
      append(out, t(c, d, &lower, &upper));
      append(out, lower);
      append(out, upper);
    }
    append(out, frac(c));
    append(out, Unnormalize(c, d));
  }
}

void nearest_reads(const Shared& s, uint8_t*, Bytes& out) {
  for (size_t f = 0; f < tktest::kFormatCount; ++f) {
    const Image& im = s.image(tktest::all_formats()[f].bytes);
    for (tk_int4 c : s.coords) {
      append(out, tktest::all_formats()[f].nearest_clamp(c, &im.desc, im.base));
      tk_int4 inside = {std::clamp(c.x, 0, 7), std::clamp(c.y, 0, 5), std::clamp(c.z, 0, 2), c.w};
      append(out, tktest::all_formats()[f].nearest_no_clamp(inside, &im.desc, im.base));
    }
  }
}

void linear_reads(const Shared& s, uint8_t*, Bytes& out) {
  for (const tkref::Format& f : tkref::formats) {
    const Image& im = s.image(f.bytes);
    for (size_t i = 0; i + 1 < s.coords.size(); ++i) {
      tk_int4 c0 = s.coords[i], c1 = c0 + 1;
      tk_float4 w = {tktest::f32(s.words[i] >> 9 | 0x3F000000u) - 0.5f, 0.25f, 0.75f, 0.0f};
      tk_int4 in0 = {std::clamp(c0.x, 0, 6), std::clamp(c0.y, 0, 4), std::clamp(c0.z, 0, 1), 0};
      for (int dim = 0; dim < 3; ++dim) {
        append(out, f.read[dim][1](c0, c1, w, &im.desc, im.base));
        append(out, f.read[dim][0](in0, in0 + 1, w, &im.desc, im.base));
      }
    }
  }
}

void decoders(const Shared& s, uint8_t*, Bytes& out) {
  for (const tktest::Format& f : tktest::all_formats())
    for (int i = 0; i < 144; i += 7) {
      uint32_t c[4];
      f.load(s.texel(f.bytes, i), c);
      append(out, c);
    }
  for (const tkref::Format& f : tkref::formats)
    if (f.load_value)
      for (int i = 0; i < 144; i += 7) append(out, f.load_value(s.texel(f.bytes, i)));
}

void primitives(const Shared& s, uint8_t*, Bytes& out) {
  const Image& im = s.image(4);
  for (tk_int4 c : s.coords) {
    append(out, isOutOfBoundsInt(c, &im.desc));
    append(out, extract_pixel_pointer_quad(c, &im.desc, im.base));
  }
  tk_int8 x, y;
  for (int i = 0; i < 8; ++i) {
    x[i] = s.coords[i].x;
    y[i] = s.coords[i].y;
  }
  tk_int8 inside = soa8_isInsideBoundsInt_ro(&im.desc, x, y);
  append(out, inside);
  void* p[8];
  soa8_extract_pixel_pointer_quad_rw(&im.desc, x, y, im.base, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7]);
  append(out, p);
  alignas(32) tk_uint8 rgba[4];
  soa8_load_pixel_RGBA_UNSIGNED_INT8_oob(inside, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], &rgba[0], &rgba[1],
                                         &rgba[2], &rgba[3]);
  append(out, rgba);
}

template <int N>
void group_reads(const Shared& s, Bytes& out) {
  for (const soatest::GroupRead<N>& e : soatest::kGroupReads<N>) {
    const Image& im = s.image(e.format.bytes());
    for (size_t i = 0; i + N <= s.coords.size(); i += N / 2) {
      soatest::Lanes<N> x, y;
      for (int k = 0; k < N; ++k) {
        x[k] = s.coords[i + k].x;
        y[k] = s.coords[i + k].y;
      }
      alignas(64) soatest::ULanes<N> rgba[4];
      e.read(true, &im.desc, x, y, im.base, rgba);
      append(out, rgba);
      for (int k = 0; k < N; ++k) {
        x[k] = std::clamp(x[k], 0, 7);
        y[k] = std::clamp(y[k], 0, 5);
      }
      e.read(false, &im.desc, x, y, im.base, rgba);
      append(out, rgba);
    }
  }
}

// Scalar writes of every format, then group writes of every size and
// format, each to texels of the slot; the written bytes are the result.
void writes(const Shared& s, uint8_t* slot, Bytes& out) {
  uint8_t* at = slot;
  for (size_t f = 0; f < tktest::kFormatCount; ++f, at += 16) {
    tktest::all_formats()[f].write(&s.words[4 * f], at);
    out.insert(out.end(), at, at + 16);
  }
  auto group = [&](auto n) {
    constexpr int N = decltype(n)::value;
    for (const soatest::GroupWrite<N>& e : soatest::kGroupWrites<N>) {
      void* t[N];
      soatest::ULanes<N> c[4];
      for (int k = 0; k < N; ++k) {
        t[k] = at + 16 * ((k * 5) % N);  // not in lane order
        for (int ch = 0; ch < 4; ++ch) c[ch][k] = s.words[(17 * k + 3 * ch) % s.words.size()];
      }
      e.write(t, c);
      out.insert(out.end(), at, at + 16 * N);
      at += 16 * 16;
    }
  };
  group(std::integral_constant<int, 4>());
  group(std::integral_constant<int, 8>());
  group(std::integral_constant<int, 16>());
}

const std::vector<vstest::Routine>& routines() {
  static const std::vector<vstest::Routine> all = [] {
    std::vector<vstest::Routine> v;
    for (const vstest::Routine& r : vstest::routines())
      if (!r.args.empty()) v.push_back(r);
    return v;
  }();
  return all;
}

void vector_routines(const Shared& s, uint8_t*, Bytes& out) {
  for (size_t i = 0; i + 16 <= s.words.size(); i += 16) {
    tk_int4 a4;
    tk_int8 a8;
    tk_int16 a16, b16, c16;
    tk_long4 l4;
    tk_double4 d4;
    for (int k = 0; k < 16; ++k) {
      a16[k] = int32_t(s.words[i + k]);
      b16[k] = int32_t(s.words[(i + k + 5) % s.words.size()]);
      c16[k] = int32_t(s.words[(i + k + 9) % s.words.size()]);
    }
    for (int k = 0; k < 4; ++k) {
      a4[k] = a16[k] >> (k * 7);
      l4[k] = int64_t(uint64_t(int64_t(a16[k])) << 20 | uint32_t(b16[k]));
      d4[k] = double(a16[k]) / double(b16[k] | 1);
    }
    for (int k = 0; k < 8; ++k) a8[k] = a16[k + 8] >> (k * 3);
    append(out, __ocl_zext_v4i16_v4i32(a4));
    append(out, __ocl_sext_v4i32_v4i64(a4));
    append(out, __ocl_trunc_v4i64_v4i32(l4));
    append(out, __ocl_trunc_double4_float4(d4));
    append(out, __ocl_helper_clz_v4u32(a4));
    append(out, __ocl_helper_ctz_v8u32(a8));
    append(out, __ocl_select_v16i32(a16, b16, c16));
    uint16_t m[4];
    __ocl_expand_mask_4x16(s.words[i], &m[0], &m[1], &m[2], &m[3]);
    append(out, m);
  }
  // Every routine of the manifest's vector-routine families through its IR
  // shim (tests/vecsupport), arguments from the shared words; the mask
  // expansion, whose arguments are pointers, is the one called above.
  for (const vstest::Routine& r : routines()) {
    std::mt19937_64 rng(s.words[r.args.size()]);
    vstest::Call call(rng);
    call.run(r);
    out.insert(out.end(), call.out, call.out + sizeof call.out);
  }
}

// The fallback and pass-through entries: zeros for every coordinate, and
// the handles and the sampler word returned as given.
void fallbacks(const Shared& s, uint8_t* slot, Bytes& out) {
  const Image& im = s.image(4);
  for (size_t i = 0; i < s.coords.size(); ++i) {
    append(out, read_sample_UNDEFINED_QUAD_INT(s.coords[i], &im.desc, im.base));
    append(out, read_sample_UNDEFINED_QUAD_FLOAT(s.coords[i], &im.desc, im.base));
    append(out, trans_coord_float_UNDEFINED(s.floats[i % s.floats.size()], &im.desc));
    alignas(16) tk_int4 lower = s.coords[i], upper = s.coords[i];
    append(out, trans_coord_float_float_UNDEFINED(s.floats[i % s.floats.size()], &im.desc, &lower, &upper));
    append(out, lower);
    append(out, upper);
    append(out, __translate_sampler_initializer(s.words[i]));
    void* handle = reinterpret_cast<void*>(uintptr_t(s.words[i]));
    append(out, __ocl_wpipe2ptr(handle));
    append(out, __ocl_rpipe2ptr(handle));
    dummyFnc();
  }
  // The group stand-ins store zeros through the four channel pointers: into
  // the caller's own slot, past the writes' part; its bytes are the result.
  slot += kWriteBytes;
  auto group = [&](auto n) {
    constexpr int N = decltype(n)::value;
    using I = typename soatest::Group<N>::I;
    using U = typename soatest::Group<N>::U;
    soatest::Lanes<N> x, y;
    for (int k = 0; k < N; ++k) {
      x[k] = s.coords[size_t(k)].x;
      y[k] = s.coords[size_t(k)].y;
    }
    std::fill(slot, slot + 16 * 4 * N, uint8_t(0xE7));
    auto channel = [&](int k) { return reinterpret_cast<U*>(slot + 4 * N * k); };
    TK_SOA_ENTRY(read_sample_UNDEFINED_QUAD_INT)(&im.desc, soatest::to_vec<I>(x), soatest::to_vec<I>(y), im.base,
                                                 channel(0), channel(1), channel(2), channel(3));
    out.insert(out.end(), slot, slot + 16 * 4 * N);
  };
  group(std::integral_constant<int, 4>());
  group(std::integral_constant<int, 8>());
  group(std::integral_constant<int, 16>());
}

const Job kJobs[] = {
    translations, nearest_reads, linear_reads, decoders, primitives, writes, vector_routines, fallbacks,
    [](const Shared& s, uint8_t*, Bytes& out) { group_reads<4>(s, out); },
    [](const Shared& s, uint8_t*, Bytes& out) { group_reads<8>(s, out); },
    [](const Shared& s, uint8_t*, Bytes& out) { group_reads<16>(s, out); },
};
constexpr size_t kJobCount = std::size(kJobs);

TEST(ConcurrentCalls, EveryThreadGetsTheSingleThreadedResults) {
  const Shared shared;
  const int threads = std::max(4, int(std::thread::hardware_concurrency()));
  std::vector<uint8_t> memory(kSlotBytes * size_t(threads) + 16, 0x5A);
  uint8_t* slots = memory.data() + (16 - uintptr_t(memory.data()) % 16) % 16;

  // Single-threaded results, per job and slot, and the written slots.
  std::vector<std::vector<Bytes>> want(kJobCount, std::vector<Bytes>(size_t(threads)));
  for (size_t j = 0; j < kJobCount; ++j)
    for (int t = 0; t < threads; ++t) kJobs[j](shared, slots + kSlotBytes * size_t(t), want[j][size_t(t)]);
  const std::vector<uint8_t> written(slots, slots + kSlotBytes * size_t(threads));
  std::fill(slots, slots + kSlotBytes * size_t(threads), 0x5A);

  // All threads start together and run every job several times, each in its
  // own order; mismatches are recorded per thread and job.
  std::atomic<int> ready{0};
  std::vector<std::vector<int>> mismatches(size_t(threads), std::vector<int>(kJobCount, 0));
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < threads) std::this_thread::yield();
      for (int round = 0; round < 256; ++round)
        for (size_t k = 0; k < kJobCount; ++k) {
          size_t j = (k + size_t(t) + size_t(round)) % kJobCount;
          Bytes got;
          kJobs[j](shared, slots + kSlotBytes * size_t(t), got);
          if (got != want[j][size_t(t)]) ++mismatches[size_t(t)][j];
        }
    });
  for (std::thread& th : pool) th.join();

  for (int t = 0; t < threads; ++t)
    for (size_t j = 0; j < kJobCount; ++j) EXPECT_EQ(mismatches[size_t(t)][j], 0) << "thread " << t << " job " << j;
  EXPECT_TRUE(std::equal(written.begin(), written.end(), slots)) << "written slots differ";
}

}  // namespace
