#include "resizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <type_traits>

#include "imaging/failure.h"

namespace tkresample {

// Progress in tenths of the filtering work, reported by whichever thread
// crosses a tenth.
class Progress {
 public:
  Progress(bool enabled, long long total) : enabled_(enabled), total_(total) {}
  void add(long long pixels) {
    if (!enabled_) return;
    long long done = done_ += pixels;
    int tenth = int(done * 10 / total_);
    int reported = reported_.load();
    while (tenth > reported && !reported_.compare_exchange_weak(reported, tenth)) {
    }
    if (tenth > reported) std::fprintf(stderr, "texelkit-resample: %d%% filtered\n", tenth * 10);
  }

 private:
  bool enabled_;
  long long total_;
  std::atomic<long long> done_{0};
  std::atomic<int> reported_{0};
};

namespace {

bool is_srgb(const Format& format) { return format.name[0] == 's'; }

// Runs row(worker, y) for y = 0 .. rows - 1 on `threads` threads (worker
// 0 .. threads - 1), rows handed out in batches of consecutive rows (small
// ones by default, so that uneven rows even out).
void parallel_rows(int rows, int threads, const std::function<void(int, int)>& row, int kBatch = 8) {
  std::atomic<int> next{0};
  auto work = [&](int worker) {
    for (int start; (start = next.fetch_add(kBatch)) < rows;)
      for (int y = start; y < rows && y < start + kBatch; ++y) row(worker, y);
  };
  int helpers = std::min(threads, (rows + kBatch - 1) / kBatch) - 1;
  std::vector<std::thread> pool;
  for (int i = 0; i < helpers; ++i) pool.emplace_back(work, i + 1);
  work(0);
  for (std::thread& t : pool) t.join();
}

// Source rows decoded by the format's load_pixel entry, the decoding its
// reads apply, kept while consecutive output rows need them.
class DecodedRows {
 public:
  explicit DecodedRows(const TexelImage& image) : image_(image) {}
  // The decoded rows `lower` and `upper` (either may be decoded again,
  // never in the place of the other).
  void pair(int lower, int upper, const tk_float4*& lower_row, const tk_float4*& upper_row) {
    Slot& a = find(lower, nullptr);
    Slot& b = find(upper, &a);
    lower_row = a.texels.data();
    upper_row = b.texels.data();
  }

 private:
  struct Slot {
    int y = -1;
    std::vector<tk_float4> texels;
  };
  Slot& find(int y, const Slot* keep) {
    for (Slot& slot : slots_)
      if (slot.y == y) return slot;
    // Not the kept slot; else the one higher up the image (rows go down).
    Slot& slot = &slots_[0] == keep   ? slots_[1]
                 : &slots_[1] == keep ? slots_[0]
                 : slots_[0].y < slots_[1].y ? slots_[0]
                                             : slots_[1];
    slot.y = y;
    slot.texels.resize(image_.width());
    for (int x = 0; x < image_.width(); ++x) slot.texels[x] = image_.format().load(image_.texel(x, y));
    return slot;
  }
  const TexelImage& image_;
  Slot slots_[2];
};

// The taps of one axis: for output pixel i, pairs first[i] .. first[i + 1]
// - 1, each the two texel indices of a linear read, the read's weight
// between them and the pair's share of the sum.
struct Taps {
  struct Pair {
    int lower, upper;
    float weight, share;
  };
  std::vector<int> first;
  std::vector<Pair> pairs;
};

// A magnified (or kept) axis: the translation entry's corners and weight
// for the normalized pixel centre, as a kernel computes it, in the axis'
// lane; the other lanes hold the centre of the image.
Taps translated_taps(const SamplePath& path, const TexelImage& image, int axis, int count) {
  Taps taps;
  for (int i = 0; i < count; ++i) {
    tk_float4 coord{0.5f, 0.5f, 0.0f, 0.0f};
    coord[axis] = (float(i) + 0.5f) / float(count);
    alignas(16) tk_int4 lower, upper;
    tk_float4 weights = path.translate(coord, image.descriptor(), &lower, &upper);
    taps.first.push_back(int(taps.pairs.size()));
    taps.pairs.push_back({lower[axis], upper[axis], weights[axis], 1.0f});
  }
  taps.first.push_back(int(taps.pairs.size()));
  return taps;
}

// A reduced axis: output pixel i covers source texels [i r, (i + 1) r) with
// r = n / count; each texel it overlaps weighs its overlap / r. Neighbours
// go into pairs (a last single texel reads itself as the upper corner).
Taps area_taps(int n, int count) {
  Taps taps;
  const double r = double(n) / count;
  for (int i = 0; i < count; ++i) {
    double lo = i * r, hi = (i + 1) * r;
    int k0 = int(std::floor(lo)), k1 = std::min(n, int(std::ceil(hi)));
    auto weight = [&](int k) { return k < k1 ? (std::min(hi, k + 1.0) - std::max(lo, double(k))) / r : 0.0; };
    taps.first.push_back(int(taps.pairs.size()));
    for (int k = k0; k < k1; k += 2) {
      double w0 = weight(k), w1 = weight(k + 1), share = w0 + w1;
      taps.pairs.push_back({k, std::min(k + 1, n - 1), float(w1 / share), float(share)});
    }
  }
  taps.first.push_back(int(taps.pairs.size()));
  return taps;
}

// The separable kernels, as functions of the distance in texels (of the
// unwidened kernel) and their support.
struct Kernel {
  double support;
  double (*weight)(double);
};

double triangle(double x) {
  x = std::fabs(x);
  return x < 1.0 ? 1.0 - x : 0.0;
}

// The cubic convolution kernel with a = -0.5 (Catmull-Rom).
double cubic(double x) {
  constexpr double a = -0.5;
  x = std::fabs(x);
  if (x < 1.0) return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
  if (x < 2.0) return (((x - 5.0) * x + 8.0) * x - 4.0) * a;
  return 0.0;
}

double sinc(double x) {
  if (x == 0.0) return 1.0;
  x *= 3.14159265358979323846;
  return std::sin(x) / x;
}

double lanczos3(double x) { return std::fabs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0; }

Kernel kernel_of(Filter filter) {
  switch (filter) {
    case Filter::Bicubic:
      return {2.0, cubic};
    case Filter::Lanczos3:
      return {3.0, lanczos3};
    default:
      return {1.0, triangle};
  }
}

// Index i of an axis of n texels under the addressing mode; -1 for the
// border (NONE outside the image).
int address_index(Address address, int i, int n) {
  if (i >= 0 && i < n) return i;
  switch (address) {
    case Address::None:
      return -1;
    case Address::Repeat:
      return (i % n + n) % n;
    case Address::MirroredRepeat: {
      int t = (i % (2 * n) + 2 * n) % (2 * n);
      return t < n ? t : 2 * n - 1 - t;
    }
    default:
      return i < 0 ? 0 : n - 1;
  }
}

// The kernel taps of one axis: output pixel i (centre at (i + 0.5) r
// source texels, r = n / count) weighs texel k by the kernel at the
// distance of the texel's centre, in texels divided by max(r, 1), the
// weights normalized to a sum of 1; taps first[i] .. first[i + 1] - 1.
struct KernelTaps {
  std::vector<int> first, index;
  std::vector<float> weight;
  int widest = 0;  // the most taps of one output pixel
};

KernelTaps kernel_taps(const Kernel& kernel, Address address, int n, int count) {
  KernelTaps taps;
  const double r = double(n) / count, stretch = std::max(r, 1.0), support = kernel.support * stretch;
  std::vector<double> weights;
  for (int i = 0; i < count; ++i) {
    const double centre = (i + 0.5) * r;
    int k0 = int(std::ceil(centre - support - 0.5)), k1 = int(std::floor(centre + support - 0.5));
    weights.clear();
    double sum = 0.0;
    for (int k = k0; k <= k1; ++k) {
      weights.push_back(kernel.weight((k + 0.5 - centre) / stretch));
      sum += weights.back();
    }
    taps.first.push_back(int(taps.index.size()));
    for (int k = k0; k <= k1; ++k) {
      double w = weights[size_t(k - k0)];
      if (w == 0.0) continue;
      taps.index.push_back(address_index(address, k, n));
      taps.weight.push_back(float(w / sum));
    }
    taps.widest = std::max(taps.widest, int(taps.index.size()) - taps.first.back());
  }
  taps.first.push_back(int(taps.index.size()));
  return taps;
}

// Colour divided by alpha again where the source was premultiplied, then
// written through the output format's write entry. Kernels with negative
// lobes overshoot: the alpha divided by is the one written, within 0 .. 1.
struct StoreOutput {
  bool premultiply;
  WriteEntry write;
  void operator()(tk_float4 c, uint8_t* texel) const {
    if (premultiply) {
      float a = std::min(c[3], 1.0f);
      c = a > 0.0f ? c / tk_float4{a, a, a, c[3] / a} : tk_float4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    write(c, texel);
  }
};

// The value a kernel filters: all four channels, or the one grey channel
// (lane 0 of what the format's load entry returns).
template <class Pixel>
Pixel pixel_of(tk_float4 v);
template <>
tk_float4 pixel_of<tk_float4>(tk_float4 v) {
  return v;
}
template <>
float pixel_of<float>(tk_float4 v) {
  return v[0];
}
tk_float4 colour_of(tk_float4 v) { return v; }
tk_float4 colour_of(float v) { return tk_float4{v, 0.0f, 0.0f, 1.0f}; }

// Rounded to multiples of 1 / quantum, halves up: values within a 4096th
// of a code of a half count as one (the codes' decoded values, c / q in
// float, make sums of exact halves miss them by less).
constexpr float kHalfUp = 0.5f + 1.0f / 4096.0f;
float rounded_to(float v, float quantum) { return std::floor(v * quantum + kHalfUp) / quantum; }
tk_float4 rounded_to(tk_float4 v, float quantum) {
  for (int c = 0; c < 4; ++c) v[c] = rounded_to(v[c], quantum);
  return v;
}

// Whether a value from the rounded rows gives output codes within `limit`
// codes of the exact value (in codes of the quantum q; the exact one
// saturated to the codes) as the output stores it: colour divided by alpha
// where `premultiply` (then within the limit both as written and
// premultiplied again), each channel rounded to its code. A value near a
// half of a code may round either way: both codes must be within the
// limit.
struct Codes {
  float low, high;
};
Codes codes_of(float v, float q) {
  const float x = std::min(std::max(v, 0.0f), 1.0f) * q, nearest = std::floor(x + 0.5f);
  if (std::fabs(x - std::floor(x) - 0.5f) >= 1.0f / 64.0f) return {nearest, nearest};
  return {std::floor(x), std::floor(x) + 1.0f};
}
float saturated(float v, float high) { return std::min(std::max(v, 0.0f), high); }
bool within_codes(float exact, float rounded, float q, float limit, bool) {
  if (std::fabs(rounded - exact) <= 0.47f / q) return true;  // most values: codes within 0.99
  const Codes got = codes_of(rounded, q);
  const float expected = saturated(exact, 1.0f) * q;
  return std::fabs(got.low - expected) <= limit && std::fabs(got.high - expected) <= limit;
}
bool within_codes(tk_float4 exact, tk_float4 rounded, float q, float limit, bool premultiply) {
  if (premultiply && exact[3] >= 1.0f && rounded[3] >= 1.0f) premultiply = false;  // opaque: colour as it is
  if (premultiply && exact[3] <= 0.0f && rounded[3] <= 0.0f) return true;          // both written as 0
  if (!premultiply) {
    // Most values: within 0.47 of a code, so their codes (either way at
    // a half) within 0.99.
    const tk_float4 d = rounded - exact;
    const float near = 0.47f / q;
    if (std::fabs(d[0]) <= near && std::fabs(d[1]) <= near && std::fabs(d[2]) <= near && std::fabs(d[3]) <= near)
      return true;
  }
  const float alpha = saturated(rounded[3], 1.0f), exact_alpha = saturated(exact[3], 1.0f);
  const Codes alpha_codes = codes_of(alpha, q);
  if (!within_codes(exact_alpha, alpha, q, limit, false)) return false;
  for (int c = 0; c < 3; ++c) {
    if (!premultiply) {
      if (!within_codes(exact[c], rounded[c], q, limit, false)) return false;
      continue;
    }
    // Within the limit both premultiplied and as written (colour over
    // alpha: a faint pixel keeps its colour).
    const Codes colour = codes_of(alpha > 0.0f ? rounded[c] / alpha : 0.0f, q);
    const float expected = saturated(exact[c], exact_alpha) * q;
    const float straight = exact_alpha > 0.0f ? saturated(exact[c] / exact_alpha, 1.0f) * q : 0.0f;
    for (float v : {colour.low, colour.high}) {
      if (exact_alpha > 0.0f && std::fabs(v - straight) > limit) return false;
      for (float a : {alpha_codes.low, alpha_codes.high})
        if (std::fabs(v * a / q - expected) > limit) return false;
    }
  }
  return true;
}

// A row of texels decoded by the format's load entry, the decoding its
// reads apply.
template <class Pixel>
void load_row(const Format& format, const uint8_t* texels, int width, Pixel* out) {
  for (int x = 0; x < width; ++x, texels += format.bytes) out[x] = pixel_of<Pixel>(format.load(texels));
}

// A decoded row (nullptr: the border row) filtered across by the column
// taps into `out`; with a quantum q the sums rounded to multiples of 1 / q,
// with `both` the exact sums first and then the rounded ones.
template <class Pixel>
void filter_across(const Pixel* decoded, const KernelTaps& columns, Pixel border, float quantum, bool both,
                   Pixel* out) {
  const size_t count = columns.first.size() - 1;
  for (size_t i = 0; i < count; ++i) {
    Pixel sum = Pixel{};
    for (int t = columns.first[i]; t < columns.first[i + 1]; ++t) {
      int k = columns.index[t];
      sum += (decoded && k >= 0 ? decoded[k] : border) * columns.weight[t];
    }
    if (both) out[count + i] = rounded_to(sum, quantum);
    out[i] = quantum > 0.0f && !both ? rounded_to(sum, quantum) : sum;
  }
}

// Filtered rows down the row taps of output row y: the taps' rows summed in
// their order, each pixel's sum in `sum`.
template <class Pixel>
void filter_down(const Pixel* const* sources, const float* weights, int taps, int width, Pixel* sum) {
  std::fill(sum, sum + width, Pixel{});
  for (int t = 0; t < taps; ++t) {
    const Pixel* row = sources[t];
    const float w = weights[t];
    for (int x = 0; x < width; ++x) sum[x] += row[x] * w;
  }
}

// Source rows decoded by the format's load entry and filtered across by
// the column taps, the least recently used given up first; the rows of
// one output row are gathered before any is given up.
template <class Pixel>
class FilteredRows {
 public:
  FilteredRows(const TexelImage& image, const KernelTaps& columns, Pixel border, int rows, float quantum, bool both)
      : image_(image), columns_(columns), border_(border), quantum_(quantum), both_(both), slots_(size_t(rows)),
        decoded_(size_t(image.width())) {
    for (Slot& slot : slots_) slot.texels.resize((columns.first.size() - 1) * (both ? 2 : 1));
  }
  // The filtered row y (-1: the border row), valid until the next call of
  // begin().
  void begin() { ++stamp_; }
  const Pixel* row(int y) {
    Slot* victim = &slots_[0];
    for (Slot& slot : slots_) {
      if (slot.y == y) {
        slot.used = stamp_;
        return slot.texels.data();
      }
      if (slot.used < victim->used) victim = &slot;
    }
    victim->y = y;
    if (y >= 0) load_row(image_.format(), image_.texel(0, y), image_.width(), decoded_.data());
    filter_across(y >= 0 ? decoded_.data() : nullptr, columns_, border_, quantum_, both_, victim->texels.data());
    victim->used = stamp_;
    return victim->texels.data();
  }

 private:
  struct Slot {
    int y = -2;
    long long used = -1;
    std::vector<Pixel> texels;
  };
  const TexelImage& image_;
  const KernelTaps& columns_;
  Pixel border_;
  float quantum_;
  bool both_;
  std::vector<Slot> slots_;
  std::vector<Pixel> decoded_;
  long long stamp_ = 0;
};

}  // namespace

// What the kernel filters share however the rows arrive: the taps, the
// rounding of the rows across and the output's store.
struct KernelPlan {
  KernelTaps columns, rows;
  float quantum;  // the rows across rounded to multiples of 1 / quantum; 0: kept
  // The rows across kept both exact and rounded (a row of each, one after
  // the other), each output pixel from the rounded rows where its codes lie
  // within `limit` codes of the exact value (within_codes).
  bool both;
  float limit;
  float nudge;    // added to colour before the output's rounding
  bool premultiply;  // the output divides colour by alpha
};

namespace {

// An output row from its sums down the columns (the exact ones, then with
// plan.both the rounded rows' ones).
template <class Pixel>
void write_output_row(const KernelPlan& plan, const Pixel* sum, int width, Pixel nudge, const StoreOutput& store,
               uint8_t* texel, int bytes) {
  for (int x = 0; x < width; ++x, texel += bytes) {
    Pixel c = plan.both && within_codes(sum[x], sum[width + x] + nudge, plan.quantum, plan.limit, plan.premultiply)
                  ? sum[width + x]
                  : sum[x];
    store(colour_of(c + nudge), texel);
  }
}

}  // namespace

// The kernel filters on rows as they are stored: each stored row decoded
// and filtered across at once, each output row filtered down as soon as
// every row it takes has arrived, and filtered rows no output row still
// takes given back. The source image is never whole: its rows pass
// through one row of texels a thread.
class Resizer::Stream {
 public:
  virtual ~Stream() = default;
  virtual void rows(Resizer& resizer, int first_y, int count, const uint8_t* samples, size_t stride) = 0;
};

namespace {

template <class Pixel>
class KernelStream : public Resizer::Stream {
 public:
  KernelStream(const KernelPlan& plan, const Format& format, int source_width, const Format& out, int width,
               int threads, Pixel border, Progress& progress)
      : plan_(plan), format_(format), source_width_(source_width), out_(out), width_(width), threads_(threads),
        border_(border), progress_(progress) {
    const int heights = int(plan.rows.first.size()) - 1;
    // Each output row's highest source row (-1, the border, is none) and
    // the lowest that it or a later one takes.
    highest_.resize(size_t(heights), -1);
    lowest_.resize(size_t(heights), INT32_MAX);
    for (int y = 0; y < heights; ++y)
      for (int t = plan.rows.first[y]; t < plan.rows.first[y + 1]; ++t) {
        highest_[y] = std::max(highest_[y], plan.rows.index[t]);
        if (plan.rows.index[t] >= 0) lowest_[y] = std::min(lowest_[y], plan.rows.index[t]);
      }
    // From there on: the lowest source row any later output row takes.
    for (int y = heights - 1; y > 0; --y) lowest_[y - 1] = std::min(lowest_[y - 1], lowest_[y]);
    border_row_.resize((plan.columns.first.size() - 1) * (plan.both ? 2 : 1));
    filter_across<Pixel>(nullptr, plan.columns, border, plan.quantum, plan.both, border_row_.data());
    workers_.resize(size_t(threads));
  }

  void rows(Resizer& resizer, int first_y, int count, const uint8_t* samples, size_t stride) override {
    const size_t across = (plan_.columns.first.size() - 1) * (plan_.both ? 2 : 1);
    if (filtered_.size() < size_t(first_y + count)) filtered_.resize(size_t(first_y + count));
    for (int y = first_y; y < first_y + count; ++y) {
      if (!spare_.empty()) {
        filtered_[y] = std::move(spare_.back());
        spare_.pop_back();
      }
      filtered_[y].resize(across);
    }
    parallel_rows(count, threads_, [&](int worker, int i) {
      Worker& w = workers_[worker];
      w.texels.resize(size_t(source_width_) * format_.bytes);
      w.decoded.resize(size_t(source_width_));
      bool translucent = false;  // never: the file has no alpha
      resizer.store_row_to(samples + size_t(i) * stride, w.texels.data(), format_.bytes, translucent);
      load_row(format_, w.texels.data(), source_width_, w.decoded.data());
      filter_across(w.decoded.data(), plan_.columns, border_, plan_.quantum, plan_.both, filtered_[first_y + i].data());
    });
    arrived_ = first_y + count;
    // The output rows whose source rows have all arrived.
    const int heights = int(highest_.size());
    int ready = next_;
    while (ready < heights && highest_[ready] < arrived_) ++ready;
    const int width = width_, bytes = out_.bytes;
    const StoreOutput store{plan_.premultiply, out_.write};
    const Pixel nudge = pixel_of<Pixel>(tk_float4{plan_.nudge, plan_.nudge, plan_.nudge, 0.0f});
    resizer.emit_rows(next_, ready - next_, 8, [&](int worker, int y, uint8_t* texels) {
      Worker& w = workers_[worker];
      const int t0 = plan_.rows.first[y], taps = plan_.rows.first[y + 1] - t0;
      w.sources.resize(size_t(taps));
      for (int t = 0; t < taps; ++t) {
        int k = plan_.rows.index[t0 + t];
        w.sources[t] = k >= 0 ? filtered_[k].data() : border_row_.data();
      }
      w.sum.resize(size_t(width) * (plan_.both ? 2 : 1));
      filter_down(w.sources.data(), &plan_.rows.weight[t0], taps, int(w.sum.size()), w.sum.data());
      write_output_row(plan_, w.sum.data(), width, nudge, store, texels, bytes);
      progress_.add(width);
    });
    next_ = ready;
    // Rows below the lowest that the next output row takes are done with.
    const int keep = next_ < heights ? std::min(lowest_[next_], arrived_) : arrived_;
    for (; released_ < keep; ++released_) {
      if (filtered_[released_].capacity()) spare_.push_back(std::move(filtered_[released_]));
      filtered_[released_] = std::vector<Pixel>();
    }
  }

 private:
  struct Worker {
    std::vector<uint8_t> texels;
    std::vector<Pixel> decoded, sum;
    std::vector<const Pixel*> sources;
  };
  const KernelPlan& plan_;
  const Format& format_;
  int source_width_;
  const Format& out_;
  int width_;
  int threads_;
  Pixel border_;
  Progress& progress_;
  std::vector<std::vector<Pixel>> filtered_;  // by source row; empty once released
  std::vector<std::vector<Pixel>> spare_;     // released rows' storage, for the next ones
  std::vector<Pixel> border_row_;
  std::vector<int> highest_, lowest_;
  std::vector<Worker> workers_;
  int arrived_ = 0, next_ = 0, released_ = 0;
};

}  // namespace

Resizer::Resizer(const Settings& settings, const ImageHeader& input) : settings_(settings), input_(input) {
  const bool turned = settings.orientation >= 5;  // the orientations that swap the axes
  source_width_ = turned ? input.height : input.width;
  source_height_ = turned ? input.width : input.height;
  area_x_ = settings.filter == Filter::Box || (settings.filter == Filter::Linear && settings.width < source_width_);
  area_y_ = settings.filter == Filter::Box || (settings.filter == Filter::Linear && settings.height < source_height_);
  output_format_ = find_format(settings.grey    ? (settings.depth == 16 ? "R_UNORM_INT16" : "R_UNORM_INT8")
                               : settings.depth == 16          ? "RGBA_UNORM_INT16"
                               : is_srgb(*settings.format)     ? "sRGBA_UNORM_INT8"
                                                               : "RGBA_UNORM_INT8");
  // Rows are filtered as they arrive where every row a kernel takes lies
  // inside the image or is the border and comes in the order of the
  // output's rows (as stored, CLAMP_TO_EDGE or NONE), and no pixel is
  // translucent (the file has no alpha), so that whether colour is divided
  // by alpha and the rows rounded is known before the first row.
  const bool kernel = settings.filter == Filter::Bilinear || settings.filter == Filter::Bicubic ||
                      settings.filter == Filter::Lanczos3;
  streams_ = kernel && settings.orientation == 1 && input.channels % 2 == 1 &&
             (settings.address == Address::ClampToEdge || settings.address == Address::None);
}

Resizer::~Resizer() = default;

void Resizer::release_source() {
  source_.reset();
  stream_.reset();
}

double Resizer::storage_bytes() const {
  // In doubles: the product of a header's sides can pass 2^32.
  return (streams_ ? 0.0 : double(input_.width) * input_.height * settings_.format->bytes) +
         double(settings_.width) * band_rows() * output_format_->bytes;
}

int Resizer::band_rows() const {
  // Enough rows for every thread to take runs of consecutive ones, within
  // a few MiB.
  const size_t row = size_t(settings_.width) * output_format_->bytes;
  const int most = int(std::max<size_t>(16, (32u << 20) / row));
  return std::min(settings_.height, std::min(most, 64 * settings_.threads));
}

void Resizer::emit_rows(int first, int count, int batch, const std::function<void(int, int, uint8_t*)>& make) {
  TexelImage& band = *output_;
  for (int start = 0; start < count; start += band.height()) {
    const int rows = std::min(band.height(), count - start);
    parallel_rows(
        rows, settings_.threads, [&](int worker, int i) { make(worker, first + start + i, band.texel(0, i)); },
        std::max(1, std::min(batch, (rows + settings_.threads - 1) / settings_.threads)));
    auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < rows; ++i) sink_(band.texel(0, i));
    sink_seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  }
}

int Resizer::rows_per_store() const {
  // Filtered rows wait for their batch: a few a thread.
  return streams_ ? std::max(16, 8 * settings_.threads) : INT32_MAX;
}

void Resizer::allocate() {
  // The memory is first touched as the rows are stored, so that an input
  // whose data ends early fails having committed only what it delivered.
  if (!streams_) source_ = std::make_unique<TexelImage>(*settings_.format, source_width_, source_height_);
  // The output rows a band at a time, each band handed to the sink.
  output_ = std::make_unique<TexelImage>(*output_format_, settings_.width, band_rows());

  // Channel values of the codes of the input's sample depth: linear light
  // through the library's sRGB decoding for sRGB formats, code / maximum
  // otherwise.
  const Format& format = *settings_.format;
  if (input_.depth == 8 && is_srgb(format)) {
    const Format& srgb = *find_format("sRGBA_UNORM_INT8");
    TexelImage codes(srgb, 256, 1);
    for (int c = 0; c < 256; ++c) std::memset(codes.texel(c, 0), c, 4);
    for (int c = 0; c < 256; ++c)
      decoded_.push_back(srgb.nearest_no_clamp(tk_int4{c, 0, 0, 0}, codes.descriptor(), codes.base())[0]);
  } else {
    float maximum = input_.depth == 16 ? 65535.0f : 255.0f;
    for (int c = 0; c <= int(maximum); ++c) decoded_.push_back(float(c) / maximum);
  }
  alignas(16) uint8_t texel[16];
  if (settings_.grey) {
    // Grey samples: every code written once through the write entry of the
    // one-channel format, then looked up.
    grey_table_.resize(decoded_.size() * size_t(format.bytes));
    for (size_t c = 0; c < decoded_.size(); ++c) {
      format.write(tk_float4{decoded_[c], 0.0f, 0.0f, 1.0f}, texel);
      std::memcpy(&grey_table_[c * size_t(format.bytes)], texel, size_t(format.bytes));
    }
    start_stream_or_kernels();
    return;
  }
  // 8-bit samples in 8- or 16-bit RGBA orders: every (code, alpha) pair
  // written once through the write entry, then looked up; 16-bit samples
  // in the 16-bit order: every code under an alpha of 1, the translucent
  // pixels written one by one.
  const bool bytes = std::strcmp(format.name, "RGBA_UNORM_INT8") == 0 || std::strcmp(format.name, "sRGBA_UNORM_INT8") == 0;
  const bool shorts = std::strcmp(format.name, "RGBA_UNORM_INT16") == 0;
  if (input_.depth == 8 && (bytes || shorts)) {
    if (bytes) byte_table_.resize(65536 + 256);
    else short_table_.resize(65536 + 256);
    for (int a = 0; a < 256; ++a) {
      float alpha = float(a) / 255.0f;
      for (int c = 0; c < 256; ++c) {
        float v = settings_.premultiply ? decoded_[c] * alpha : decoded_[c];
        format.write(tk_float4{v, v, v, alpha}, texel);
        if (bytes) byte_table_[a * 256 + c] = texel[0];
        else std::memcpy(&short_table_[a * 256 + c], texel, 2);
      }
      if (bytes) byte_table_[65536 + a] = texel[3];
      else std::memcpy(&short_table_[65536 + a], texel + 6, 2);
    }
    // Where the write entry stores opaque codes unchanged, opaque pixels are copied.
    if (bytes) {
      opaque_copies_ = byte_table_[65536 + 255] == 255;
      for (int c = 0; c < 256; ++c) opaque_copies_ = opaque_copies_ && byte_table_[255 * 256 + c] == c;
    }
  } else if (input_.depth == 16 && shorts) {
    opaque_table_.resize(65536 + 1);
    for (int c = 0; c < 65536; ++c) {
      format.write(tk_float4{decoded_[c], decoded_[c], decoded_[c], 1.0f}, texel);
      std::memcpy(&opaque_table_[c], texel, 2);
    }
    std::memcpy(&opaque_table_[65536], texel + 6, 2);
  }
  start_stream_or_kernels();
}

void Resizer::store_rows(int first_y, int count, const uint8_t* samples, size_t stride) {
  auto start = std::chrono::steady_clock::now();
  const double sunk = sink_seconds_;
  if (stream_) {
    stream_->rows(*this, first_y, count, samples, stride);
  } else {
    parallel_rows(count, settings_.threads,
                  [&](int, int i) { store_row(first_y + i, samples + size_t(i) * stride); });
  }
  store_seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() -
                    (sink_seconds_ - sunk);
}

template <class Code>
void Resizer::store_from_table(const uint8_t* in, uint8_t* out, ptrdiff_t step, bool& translucent) const {
  const Code* table = std::is_same<Code, uint8_t>::value ? reinterpret_cast<const Code*>(byte_table_.data())
                                                         : reinterpret_cast<const Code*>(short_table_.data());
  for (int x = 0; x < input_.width; ++x, in += 4, out += step) {
    if (sizeof(Code) == 1 && in[3] == 255 && opaque_copies_) {
      std::memcpy(out, in, 4);
      continue;
    }
    translucent |= in[3] != 255;
    const Code* row = &table[in[3] * 256];
    Code texel[4] = {row[in[0]], row[in[1]], row[in[2]], table[65536 + in[3]]};
    std::memcpy(out, texel, sizeof texel);
  }
}

void Resizer::store_row(int y, const void* samples) {
  TexelImage& source = *source_;
  const int w = input_.width, h = input_.height;
  // Stored pixel (x, y) goes to (dx, dy) as the orientation turns it: the
  // first pixel of the row at `out`, each next one `step` bytes on.
  const ptrdiff_t texel = source.format().bytes, row = ptrdiff_t(source.row_bytes());
  int dx = 0, dy = y;
  ptrdiff_t step = texel;
  switch (settings_.orientation) {
    case 2: dx = w - 1, dy = y, step = -texel; break;                 // mirrored left to right
    case 3: dx = w - 1, dy = h - 1 - y, step = -texel; break;         // turned half a turn
    case 4: dx = 0, dy = h - 1 - y; break;                            // mirrored top to bottom
    case 5: dx = y, dy = 0, step = row; break;                        // transposed
    case 6: dx = h - 1 - y, dy = 0, step = row; break;                // turned a quarter clockwise
    case 7: dx = h - 1 - y, dy = w - 1, step = -row; break;           // transversed
    case 8: dx = y, dy = w - 1, step = -row; break;                   // turned a quarter anticlockwise
    default: break;
  }
  bool translucent = false;
  store_row_to(samples, source.texel(dx, dy), step, translucent);
  if (translucent) translucent_ = true;
}

void Resizer::store_row_to(const void* samples, uint8_t* out, ptrdiff_t step, bool& translucent) const {
  const int w = input_.width;
  if (!grey_table_.empty()) {
    const uint8_t* table = grey_table_.data();
    if (input_.depth == 8 && settings_.format->bytes == 1) {
      const uint8_t* in = static_cast<const uint8_t*>(samples);
      for (int x = 0; x < w; ++x, out += step) *out = table[in[x]];
    } else {
      const size_t bytes = size_t(settings_.format->bytes);
      auto copy = [&](const auto* in) {
        for (int x = 0; x < w; ++x, out += step) std::memcpy(out, &table[in[x] * bytes], bytes);
      };
      if (input_.depth == 16) copy(static_cast<const uint16_t*>(samples));
      else copy(static_cast<const uint8_t*>(samples));
    }
    return;
  }
  if (!byte_table_.empty()) {
    store_from_table<uint8_t>(static_cast<const uint8_t*>(samples), out, step, translucent);
    return;
  }
  if (!short_table_.empty()) {
    store_from_table<uint16_t>(static_cast<const uint8_t*>(samples), out, step, translucent);
    return;
  }
  const float* decoded = decoded_.data();
  const bool premultiply = settings_.premultiply;
  const Format& format = *settings_.format;
  auto store = [&](const auto* in) {
    // The alpha code over the maximum code of the sample depth.
    const float maximum = sizeof *in == 2 ? 65535.0f : 255.0f;
    for (int x = 0; x < w; ++x, in += 4, out += step) {
      if (sizeof *in == 2 && in[3] == 65535 && !opaque_table_.empty()) {
        const uint16_t texel[4] = {opaque_table_[in[0]], opaque_table_[in[1]], opaque_table_[in[2]],
                                   opaque_table_[65536]};
        std::memcpy(out, texel, sizeof texel);
        continue;
      }
      float alpha = float(in[3]) / maximum;
      translucent |= alpha != 1.0f;
      tk_float4 colour{decoded[in[0]], decoded[in[1]], decoded[in[2]], alpha};
      if (premultiply) colour = tk_float4{colour[0] * alpha, colour[1] * alpha, colour[2] * alpha, alpha};
      format.write(colour, out);
    }
  };
  if (input_.depth == 16) store(static_cast<const uint16_t*>(samples));
  else store(static_cast<const uint8_t*>(samples));
}

void Resizer::run() {
  auto start = std::chrono::steady_clock::now();
  const double sunk = sink_seconds_;
  if (stream_) {
    // Every row has arrived: every output row is written.
  } else if (settings_.filter == Filter::Bilinear || settings_.filter == Filter::Bicubic ||
             settings_.filter == Filter::Lanczos3) {
    if (settings_.grey) run_kernels<float>();
    else run_kernels<tk_float4>();
  } else {
    run_reads();
  }
  filter_seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() -
                     (sink_seconds_ - sunk);
}

void Resizer::start_stream_or_kernels() {
  if (settings_.filter != Filter::Bilinear && settings_.filter != Filter::Bicubic &&
      settings_.filter != Filter::Lanczos3)
    return;
  const Kernel kernel = kernel_of(settings_.filter);
  plan_ = std::make_unique<KernelPlan>();
  KernelPlan& plan = *plan_;
  plan.columns = kernel_taps(kernel, settings_.address, source_width_, settings_.width);
  plan.rows = kernel_taps(kernel, settings_.address, source_height_, settings_.height);
  progress_ = std::make_unique<Progress>(settings_.progress, (long long)settings_.width * settings_.height);
  if (!streams_) return;
  // No stored alpha is below 1 (the file has none).
  plan_for_opacity(false);
  const tk_float4 border = border_colour();
  if (settings_.grey)
    stream_ = std::make_unique<KernelStream<float>>(plan, *settings_.format, source_width_, *output_format_,
                                                    settings_.width, settings_.threads, border[0], *progress_);
  else
    stream_ = std::make_unique<KernelStream<tk_float4>>(plan, *settings_.format, source_width_, *output_format_,
                                                        settings_.width, settings_.threads, border, *progress_);
}

// The border colour of the format, from its own read outside an image.
tk_float4 Resizer::border_colour() const {
  const Format& format = *settings_.format;
  TexelImage one(format, 1, 1);
  return format.nearest_clamp(tk_int4{-1, -1, 0, 0}, one.descriptor(), one.base());
}

void Resizer::plan_for_opacity(bool translucent) {
  KernelPlan& plan = *plan_;
  // Bilinear: an opaque image's rows filtered across are rounded to the
  // output's codes, as an intermediate image of the output's depth would
  // hold them (the form of the common tools): with weights that are never
  // negative the result stays within one code of the exact filter, and its
  // PNG compresses as theirs do (a fifth smaller on a magnified photo).
  // Kernels with negative lobes would pass one code, and translucent
  // (premultiplied) values would lose the colour of faint pixels; linear
  // light keeps its precision.
  // Those others keep the exact rows beside the rounded ones (premultiplied
  // colour rounded as an 8-bit premultiplied image would hold it): each
  // output pixel takes the value from the rounded rows where the codes that
  // gives lie within 1 code of the exact value (within_codes), else the
  // exact value. The rounded rows' values are most of them and compress as
  // the common tools' do (a translucent icon's PNG a quarter smaller than
  // from the exact values alone, a magnified photo's some 5 % smaller than
  // from values within half a code).
  const bool linear = is_srgb(*settings_.format), opaque = !translucent && !linear;
  const bool rounded = opaque && settings_.filter == Filter::Bilinear;
  plan.both = !linear && !rounded;
  plan.quantum = linear ? 0.0f : settings_.depth == 16 ? 65535.0f : 255.0f;
  plan.limit = 0.99f;
  // There the output's halves round up as well (a 4096th of a code's
  // nudge, far less than any value's distance from a half but at one):
  // ties broken one way keep the rows' regular patterns.
  plan.nudge = opaque ? 1.0f / (plan.quantum * 4096.0f) : 0.0f;
  // Colour over an alpha of 1 is the colour: only translucent images divide.
  plan.premultiply = settings_.premultiply && translucent;
}

template <class Pixel>
void Resizer::run_kernels() {
  const TexelImage& from = *source_;
  const int width = settings_.width, bytes = output_format_->bytes;
  plan_for_opacity(translucent_);
  const KernelPlan& plan = *plan_;
  const Pixel border = pixel_of<Pixel>(border_colour());
  const StoreOutput store{plan.premultiply, output_format_->write};
  const Pixel nudge = pixel_of<Pixel>(tk_float4{plan.nudge, plan.nudge, plan.nudge, 0.0f});
  struct Worker {
    std::unique_ptr<FilteredRows<Pixel>> rows;
    std::vector<const Pixel*> sources;
    std::vector<Pixel> sum;
  };
  std::vector<Worker> workers(size_t(settings_.threads));
  // Long runs of consecutive rows for each thread: filtered rows serve
  // their neighbours.
  const int batch = std::max(8, settings_.height / (settings_.threads * 4));
  emit_rows(
      0, settings_.height, batch,
      [&](int worker, int y, uint8_t* texels) {
        Worker& w = workers[worker];
        if (!w.rows) {
          w.rows = std::make_unique<FilteredRows<Pixel>>(from, plan.columns, border, plan.rows.widest + 1, plan.quantum,
                                                         plan.both);
          w.sources.resize(size_t(plan.rows.widest));
          w.sum.resize(size_t(width) * (plan.both ? 2 : 1));
        }
        w.rows->begin();
        const int t0 = plan.rows.first[y], taps = plan.rows.first[y + 1] - t0;
        for (int t = 0; t < taps; ++t) w.sources[t] = w.rows->row(plan.rows.index[t0 + t]);
        filter_down(w.sources.data(), &plan.rows.weight[t0], taps, int(w.sum.size()), w.sum.data());
        write_output_row(plan, w.sum.data(), width, nudge, store, texels, bytes);
        progress_->add(width);
      });
}

void Resizer::run_reads() {
  const TexelImage& from = *source_;
  const int width = settings_.width, height = settings_.height;
  const bool filtered = settings_.filter != Filter::Nearest;
  const SamplePath path({settings_.address, true, filtered}, from.format());
  const Taps columns = area_x_ ? area_taps(from.width(), width) : translated_taps(path, from, 0, width);
  const Taps rows = area_y_ ? area_taps(from.height(), height) : translated_taps(path, from, 1, height);
  // The z and w lanes are those of any translation: the coordinate's are 0.
  alignas(16) tk_int4 lower_zw, upper_zw;
  const tk_float4 weights_zw =
      path.translate(tk_float4{0.5f, 0.5f, 0.0f, 0.0f}, from.descriptor(), &lower_zw, &upper_zw);

  // Colour over an alpha of 1 is the colour: only translucent images divide.
  const bool premultiply = settings_.premultiply && translucent_;
  const ImageDescriptor* image = from.descriptor();
  const void* base = from.base();
  const Format& format = from.format();
  // Only NONE translates outside the image: CLAMP_TO_EDGE limits the
  // corners to the image, and area taps lie inside it.
  const bool clamp = settings_.address == Address::None;
  const LinearRead linear = clamp ? format.linear2d_clamp : format.linear2d_no_clamp;
  const NearestRead nearest = clamp ? format.nearest_clamp : format.nearest_no_clamp;
  const WriteEntry write = output_format_->write;
  const int bytes = output_format_->bytes;
  Progress progress(settings_.progress, (long long)width * height);
  // A magnification whose corners all lie inside the image (every mode but
  // NONE) blends decoded texels with the blend entry the 2D reads share:
  // the same arithmetic on the same decoded values, each texel decoded once
  // a row instead of once a read. LUMINANCE reads post-process their blend.
  const bool blend = filtered && !area_x_ && !area_y_ && !clamp &&
                     std::strncmp(format.name, "LUMINANCE", 9) != 0;
  const StoreOutput store{premultiply, write};

  std::vector<DecodedRows> decoded(settings_.threads, DecodedRows(from));
  emit_rows(0, height, 8, [&](int worker, int y, uint8_t* texel) {
    if (blend) {
      const Taps::Pair& r = rows.pairs[y];
      const tk_float4 *lower, *upper;
      decoded[worker].pair(r.lower, r.upper, lower, upper);
      for (int x = 0; x < width; ++x, texel += bytes) {
        const Taps::Pair& q = columns.pairs[x];
        tk_float4 c = SampleImage2DFloat(lower[q.lower], lower[q.upper], upper[q.lower], upper[q.upper],
                                         tk_float4{q.weight, r.weight, weights_zw[2], weights_zw[3]});
        store(c, texel);
      }
      progress.add(width);
      return;
    }
    const Taps::Pair* row_first = &rows.pairs[rows.first[y]];
    const Taps::Pair* row_end = &rows.pairs[rows.first[y + 1]];
    for (int x = 0; x < width; ++x, texel += bytes) {
      const Taps::Pair* column_first = &columns.pairs[columns.first[x]];
      const Taps::Pair* column_end = &columns.pairs[columns.first[x + 1]];
      tk_float4 c;
      if (!filtered) {
        c = nearest(tk_int4{column_first->lower, row_first->lower, lower_zw[2], lower_zw[3]}, image, base);
      } else if (column_end - column_first == 1 && row_end - row_first == 1) {
        // A magnification: the one bilinear read.
        c = linear(tk_int4{column_first->lower, row_first->lower, lower_zw[2], lower_zw[3]},
                   tk_int4{column_first->upper, row_first->upper, upper_zw[2], upper_zw[3]},
                   tk_float4{column_first->weight, row_first->weight, weights_zw[2], weights_zw[3]}, image, base);
        if (column_first->share != 1.0f || row_first->share != 1.0f) c *= column_first->share * row_first->share;
      } else {
        c = tk_float4{0.0f, 0.0f, 0.0f, 0.0f};
        for (const Taps::Pair* r = row_first; r != row_end; ++r)
          for (const Taps::Pair* q = column_first; q != column_end; ++q) {
            tk_float4 read = linear(tk_int4{q->lower, r->lower, lower_zw[2], lower_zw[3]},
                                    tk_int4{q->upper, r->upper, upper_zw[2], upper_zw[3]},
                                    tk_float4{q->weight, r->weight, weights_zw[2], weights_zw[3]}, image, base);
            c += read * (q->share * r->share);
          }
      }
      store(c, texel);
    }
    progress.add(width);
  });
}

}  // namespace tkresample
