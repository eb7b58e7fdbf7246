// texelkit-workloads: end-to-end image workloads (bench/workloads/workloads.h)
// through the library's exported entries, called per output pixel the way a
// compiled kernel calls them: translation entry, read entry, texel address
// rule, write entry. Reports Mpixels/s (median, min, max over repetitions
// after a warm-up) on one thread and split by rows over 1, 2, 4 ... threads,
// the single-core copy bandwidth, and a checksum of every output; --dump
// writes the outputs for the peer program to compare, --only runs some of the
// workloads (--list names them), and every single-core repetition gets a
// `rep` row.
//
// Each workload runs as a kernel written the plain way compiles (clang -O2):
// the pixel position converted to float one coordinate at a time, with the
// scalar conversion vcvtsi2ss, which writes only the low lane of its register
// and so depends on that register's last value. The workloads that convert
// positions (W2 to W7) have a second row, "<name>clean", whose caller converts
// the position vector with one vcvtdq2ps, as a vectorizing kernel compiler
// does, which depends on nothing earlier. The two rows of a workload produce
// the same output; their ratio shows what the entries leave in the registers
// they return with.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../options.h"
#include "texelkit/runtime.h"
#include "texelkit/texelkit.h"
#include "workloads.h"

namespace {

struct Options {
  int size = 2048;
  int reps = 11;
  int scaling_reps = 5;
  int max_threads = int(std::max(1u, std::thread::hardware_concurrency()));
  std::string dump_dir, tsv_path;
  std::vector<bool> only;  // per row (report_rows()): run it
};

// One row of the report: a workload and how its caller converts positions.
struct Row {
  int id;
  bool vector_conversion;
  std::string name;
};
const std::vector<Row>& report_rows() {
  static const std::vector<Row> all = [] {
    std::vector<Row> r;
    for (int id = 0; id < wl::kCount; ++id) {
      r.push_back({id, false, wl::info(id).name});
      if (id != wl::W1 && id != wl::W1soa) r.push_back({id, true, std::string(wl::info(id).name) + "clean"});
    }
    return r;
  }();
  return all;
}

// The rows named in `list` (comma-separated, "" for all) as one flag per row;
// false for a name that is no row's.
bool select_rows(const std::string& list, std::vector<bool>& chosen) {
  std::vector<std::string> names;
  for (const Row& r : report_rows()) names.push_back(r.name);
  return bench_options::select_names(list, names, chosen);
}

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "texelkit-workloads: %s\n", message.c_str());
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options o;
  std::string only;
  bench_options::Parser options(
      "texelkit-workloads",
      "usage: texelkit-workloads [--size N] [--reps R] [--max-threads T] [--smoke] [--dump DIR] [--tsv FILE]\n"
      "       [--only W1,W2,...] [--list]\n"
      "  --size N   output side, a power of two from 16 to 8192 (default 2048)\n"
      "  --smoke    --size 64 --reps 1, scaling up to 2 threads\n");
  options.number("--size", o.size);
  options.number("--reps", o.reps);
  options.number("--max-threads", o.max_threads);
  options.action("--smoke", [&] { o.size = 64, o.reps = 1, o.scaling_reps = 1, o.max_threads = std::min(o.max_threads, 2); });
  options.value("--dump", o.dump_dir);
  options.value("--tsv", o.tsv_path);
  options.value("--only", only);
  options.action("--list", [] {
    for (const Row& r : report_rows()) std::printf("%s\n", r.name.c_str());
    std::exit(0);
  });
  options.parse(argc, argv);
  bench_options::check_size(options, o.size);
  if (o.reps < 1 || o.max_threads < 1) options.fail("--reps and --max-threads must be positive");
  if (!select_rows(only, o.only)) options.fail("--only: unknown workload in " + only);
  return o;
}

// One image: storage (64-byte aligned, zeroed) and its descriptor.
struct Image {
  ImageDescriptor desc;
  uint8_t* base = nullptr;
  size_t bytes = 0;

  Image(wl::Texel texel, int w, int h, int d) {
    std::memset(&desc, 0, sizeof desc);
    size_t tb = wl::texel_bytes(texel);
    if (!tb || !w) return;  // W6 reads no image
    bytes = tb * size_t(w) * h * d;
    base = static_cast<uint8_t*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64));
    std::memset(base, 0, bytes);
    // Packed rows and slices; a 2D image's z axis gets pitch 0, which keeps z = 0 or -1 on texel (x, y).
    if (texelkit_fill_descriptor(&desc, format_of(texel), d > 1 ? 3 : 2, size_t(w), size_t(h), size_t(d), 0, 0, base) !=
        TEXELKIT_OK)
      std::abort();
  }
  static int format_of(wl::Texel t) {
    switch (t) {
      case wl::Texel::Uint8x4: return TEXELKIT_FORMAT_RGBA_UNSIGNED_INT8;
      case wl::Texel::Unorm8x4: return TEXELKIT_FORMAT_RGBA_UNORM_INT8;
      case wl::Texel::Floatx4: return TEXELKIT_FORMAT_RGBA_FLOAT;
      case wl::Texel::Float1: return TEXELKIT_FORMAT_R_FLOAT;
      case wl::Texel::Halfx4: return TEXELKIT_FORMAT_RGBA_HALF_FLOAT;
      case wl::Texel::None: break;
    }
    return -1;
  }
  ~Image() { std::free(base); }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
};

struct Job {
  int id, size;
  const Image& src;
  Image& dst;
  wl::Mapping m;
  bool vector_conversion;
};

// Runs `pixel(x, y)` over rows [y0, y1) of the output.
template <class Pixel>
void rows(const Job& j, int y0, int y1, Pixel&& pixel) {
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < j.size; ++x) pixel(x, y);
}

// Pixel-position arithmetic as a vectorizing kernel compiler forms it: one
// int-to-float conversion of the whole position vector, then one multiply and
// one add per lane (each rounded).
inline tk_float4 affine(tk_int4 p, tk_float4 scale, tk_float4 offset) {
  return __builtin_convertvector(p, tk_float4) * scale + offset;
}

// The normalized coordinate of a pixel, computed as the kernel computes it:
// per coordinate (plain) or as one vector; the same values either way.
template <bool VectorConversion>
inline tk_float4 coord(const wl::Mapping& m, int x, int y, bool z_is_y) {
  if constexpr (VectorConversion) {
    const float sz = z_is_y ? m.y.scale : 0.0f, oz = z_is_y ? m.y.offset : 0.0f;
    return affine(tk_int4{x, y, y, 0}, tk_float4{m.x.scale, m.y.scale, sz, 0.0f},
                  tk_float4{m.x.offset, m.y.offset, oz, 0.0f});
  } else {
    float u = float(x) * m.x.scale + m.x.offset, v = float(y) * m.y.scale + m.y.offset;
    return tk_float4{u, v, z_is_y ? v : 0.0f, 0.0f};
  }
}

// W1soa: 8 work-items per call; the coordinates are inside the image, where
// CLAMP_TO_EDGE changes nothing and the group read needs no test.
void soa_rows(const Job& j, int y0, int y1) {
  const ImageDescriptor* s = &j.src.desc;
  ImageDescriptor* d = &j.dst.desc;
  const tk_int8 lanes = {0, 1, 2, 3, 4, 5, 6, 7};
  for (int y = y0; y < y1; ++y) {
    tk_int8 yv = y;
    for (int x = 0; x < j.size; x += 8) {
      tk_int8 xv = x + lanes;
      alignas(32) tk_uint8 r, g, b, a;
      soa8_read_sample_NEAREST_NO_CLAMP_RGBA_UNSIGNED_INT8(s, xv, yv, j.src.base, &r, &g, &b, &a);
      void* p[8];
      soa8_extract_pixel_pointer_quad_rw(d, xv, yv, j.dst.base, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7]);
      soa8_write_sample_RGBA_UNSIGNED_INT8(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], r, g, b, a);
    }
  }
}

// The linear workloads: translation, LINEAR2D/3D read (CLAMP_TO_EDGE corners
// are inside the image, so NO_CLAMP), address, write.
template <bool VectorConversion, class Read, class Write>
void linear_rows(const Job& j, int y0, int y1, bool volume, Read read, Write write) {
  const ImageDescriptor* s = &j.src.desc;
  ImageDescriptor* d = &j.dst.desc;
  rows(j, y0, y1, [&](int x, int y) {
    alignas(16) tk_int4 c0, c1;
    tk_float4 w = trans_coord_float_float_CLAMP_TO_EDGE_TRUE_LINEAR(coord<VectorConversion>(j.m, x, y, volume), s, &c0, &c1);
    write(read(c0, c1, w, s, j.src.base), extract_pixel_pointer_quad(tk_int4{x, y, 0, 0}, d, j.dst.base));
  });
}

// W6: a colour computed from the pixel position, address, write.
template <bool VectorConversion, class Write>
void write_only_rows(const Job& j, int y0, int y1, Write write) {
  ImageDescriptor* d = &j.dst.desc;
  float inv = 1.0f / float(j.size);
  // W6's colour (bench/peer/kernels.h w6): r = x * 1.25/size - 0.125 runs past
  // both ends of [0, 1] to exercise the clamp, g = y/size, b and a constant.
  const tk_float4 scale = {1.25f * inv, inv, 0.0f, 0.0f}, offset = {-0.125f, 0.0f, 0.5f, 1.0f};
  rows(j, y0, y1, [&](int x, int y) {
    tk_float4 colour;
    if constexpr (VectorConversion) colour = affine(tk_int4{x, y, 0, 0}, scale, offset);
    else colour = tk_float4{float(x) * scale.x + offset.x, float(y) * scale.y, 0.5f, 1.0f};
    write(colour, extract_pixel_pointer_quad(tk_int4{x, y, 0, 0}, d, j.dst.base));
  });
}

template <bool VectorConversion>
void run_rows_as(const Job& j, int y0, int y1) {
  const ImageDescriptor* s = &j.src.desc;
  ImageDescriptor* d = &j.dst.desc;
  const void* sb = j.src.base;
  void* db = j.dst.base;
  switch (j.id) {
    case wl::W1:
      return rows(j, y0, y1, [&](int x, int y) {
        tk_int4 p = {x, y, 0, 0};
        tk_uint4 c = read_sample_NEAREST_NO_CLAMP_RGBA_UNSIGNED_INT8(ProjectToEdgeInt(p, s), s, sb);
        write_sample_RGBA_UNSIGNED_INT8(c, extract_pixel_pointer_quad(p, d, db));
      });
    case wl::W1soa: return soa_rows(j, y0, y1);
    case wl::W2:
      return rows(j, y0, y1, [&](int x, int y) {
        tk_int4 t = trans_coord_float_REPEAT_TRUE_NEAREST(coord<VectorConversion>(j.m, x, y, false), s);
        write_sample_RGBA_UNORM_INT8(read_sample_NEAREST_NO_CLAMP_RGBA_UNORM_INT8(t, s, sb),
                                     extract_pixel_pointer_quad(tk_int4{x, y, 0, 0}, d, db));
      });
    case wl::W3:
      return linear_rows<VectorConversion>(j, y0, y1, false, read_sample_LINEAR2D_NO_CLAMP_RGBA_UNORM_INT8, write_sample_RGBA_UNORM_INT8);
    case wl::W4:
      return linear_rows<VectorConversion>(j, y0, y1, false, read_sample_LINEAR2D_NO_CLAMP_RGBA_FLOAT, write_sample_RGBA_FLOAT);
    case wl::W5:
      return linear_rows<VectorConversion>(j, y0, y1, true, read_sample_LINEAR3D_NO_CLAMP_R_FLOAT, write_sample_R_FLOAT);
    case wl::W6a: return write_only_rows<VectorConversion>(j, y0, y1, write_sample_RGBA_UNORM_INT8);
    case wl::W6b: return write_only_rows<VectorConversion>(j, y0, y1, write_sample_RGBA_HALF_FLOAT);
    case wl::W7:
      return rows(j, y0, y1, [&](int x, int y) {
        tk_int4 t = trans_coord_float_NONE_TRUE_NEAREST(coord<VectorConversion>(j.m, x, y, false), s);
        write_sample_RGBA_UNORM_INT8(read_sample_NEAREST_CLAMP_RGBA_UNORM_INT8(t, s, sb),
                                     extract_pixel_pointer_quad(tk_int4{x, y, 0, 0}, d, db));
      });
  }
}

void run_rows(const Job& j, int y0, int y1) {
  if (j.vector_conversion) run_rows_as<true>(j, y0, y1);
  else run_rows_as<false>(j, y0, y1);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One pass over the whole output, rows split into `threads` bands.
double timed_pass(const Job& j, int threads) {
  auto start = std::chrono::steady_clock::now();
  if (threads == 1) {
    run_rows(j, 0, j.size);
  } else {
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
      pool.emplace_back([&j, t, threads] { run_rows(j, j.size * t / threads, j.size * (t + 1) / threads); });
    for (auto& th : pool) th.join();
  }
  return seconds_since(start);
}

struct Stats { double median, min, max; };

// Mpixels/s over `reps` passes after one warm-up pass; `rate` gets each pass's.
Stats measure(const Job& j, int threads, int reps, std::vector<double>& rate) {
  timed_pass(j, threads);
  rate.clear();
  for (int r = 0; r < reps; ++r) rate.push_back(double(j.size) * j.size / 1e6 / timed_pass(j, threads));
  std::vector<double> r = rate;
  std::sort(r.begin(), r.end());
  size_t n = r.size();
  double median = n % 2 ? r[n / 2] : 0.5 * (r[n / 2 - 1] + r[n / 2]);
  return {median, r.front(), r.back()};
}

// Single-core copy bandwidth in GB/s, bytes read plus bytes written.
double copy_bandwidth(size_t bytes) {
  std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
  double best = 1e30;
  for (int r = 0; r < 6; ++r) {
    auto start = std::chrono::steady_clock::now();
    std::memcpy(r % 2 ? a.data() : b.data(), r % 2 ? b.data() : a.data(), bytes);
    best = std::min(best, seconds_since(start));
  }
  return 2.0 * bytes / best / 1e9;
}

uint64_t fnv1a(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ULL;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ULL;
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parse(argc, argv);
  std::FILE* tsv = o.tsv_path.empty() ? nullptr : std::fopen(o.tsv_path.c_str(), "w");
  if (!o.tsv_path.empty() && !tsv) die("cannot write " + o.tsv_path);

  if (!o.dump_dir.empty()) std::filesystem::create_directories(o.dump_dir);
  double bandwidth = copy_bandwidth(o.size >= 1024 ? 64u << 20 : 8u << 20);
  std::printf("single-core memcpy bandwidth: %.2f GB/s (read + write)\n", bandwidth);
  if (tsv) std::fprintf(tsv, "info\tbandwidth_gbs\t%.3f\ninfo\tsize\t%d\n", bandwidth, o.size);

  std::vector<int> ladder;
  for (int t = 1; t < o.max_threads; t *= 2) ladder.push_back(t);
  ladder.push_back(o.max_threads);

  std::printf("%-8s %9s %9s %9s %8s %10s %7s  %-16s\n", "", "median", "min", "max", "B/pixel", "limit", "of lim",
              "checksum");
  // Outputs kept to compare: W1 with W1soa, each clean row with its plain row.
  std::vector<std::vector<uint8_t>> outputs(report_rows().size());
  for (size_t i = 0; i < report_rows().size(); ++i) {
    if (!o.only[i]) continue;
    const int id = report_rows()[i].id;
    const char* name = report_rows()[i].name.c_str();
    const wl::Info& in = wl::info(id);
    wl::Extent e = wl::source_extent(id, o.size);
    Image src(in.source, e.w, e.h, e.d), dst(in.output, o.size, o.size, 1);
    if (src.base) wl::fill_source(in.source, src.base, size_t(e.w) * e.h * e.d);
    Job job{id, o.size, src, dst, wl::mapping(id, o.size), report_rows()[i].vector_conversion};

    std::vector<double> rates;
    Stats one = measure(job, 1, o.reps, rates);
    double bpp = wl::bytes_per_pixel(id, o.size), limit = bandwidth * 1e3 / bpp;
    uint64_t sum = fnv1a(dst.base, dst.bytes);
    std::printf("%-8s %9.1f %9.1f %9.1f %8.2f %10.1f %6.0f%%  %016llx\n", name, one.median, one.min, one.max, bpp,
                limit, 100.0 * one.median / limit, (unsigned long long)sum);
    if (tsv) {
      std::fprintf(tsv, "single\ttexelkit\t%s\t1\t%.2f\t%.2f\t%.2f\ninfo\tbytes_per_pixel\t%s\t%.3f\ninfo\tchecksum\t%s\t%016llx\n",
                   name, one.median, one.min, one.max, name, bpp, name, (unsigned long long)sum);
      for (double r : rates) std::fprintf(tsv, "rep\ttexelkit\t%s\t1\t%.2f\n", name, r);
    }
    if (!o.dump_dir.empty() && !report_rows()[i].vector_conversion) {
      std::ofstream f(wl::dump_path(o.dump_dir, id), std::ios::binary);
      f.write(reinterpret_cast<const char*>(dst.base), std::streamsize(dst.bytes));
      if (!f) die("cannot write " + wl::dump_path(o.dump_dir, id));
    }
    std::printf("         threads:");
    for (int t : ladder) {
      Stats s = t == 1 ? one : measure(job, t, o.scaling_reps, rates);
      std::printf(" %d=%.0f", t, s.median);
      if (tsv) std::fprintf(tsv, "scaling\ttexelkit\t%s\t%d\t%.2f\t%.2f\t%.2f\n", name, t, s.median, s.min, s.max);
    }
    std::printf(" Mpixels/s\n");
    outputs[i].assign(dst.base, dst.base + dst.bytes);
  }
  bool agree = true;
  auto compare = [&](size_t a, size_t b) {
    if (!o.only[a] || !o.only[b]) return;
    bool same = outputs[a] == outputs[b];
    std::printf("%s output %s %s output\n", report_rows()[b].name.c_str(), same ? "equals" : "DIFFERS FROM",
                report_rows()[a].name.c_str());
    agree = agree && same;
  };
  for (size_t i = 0; i < report_rows().size(); ++i) {
    if (report_rows()[i].id == wl::W1soa) compare(0, i);  // row 0 is W1
    if (report_rows()[i].vector_conversion) compare(i - 1, i);  // a clean row follows its plain row
  }
  if (tsv) std::fclose(tsv);
  return agree ? 0 : 3;
}
