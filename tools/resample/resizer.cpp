#include "resizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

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
// 0 .. threads - 1), rows handed out in small batches so that uneven rows
// even out.
void parallel_rows(int rows, int threads, const std::function<void(int, int)>& row) {
  constexpr int kBatch = 8;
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

}  // namespace

Resizer::Resizer(const Settings& settings, const ImageHeader& input)
    : settings_(settings),
      input_(input),
      reduce_x_(settings.linear && settings.width < input.width),
      reduce_y_(settings.linear && settings.height < input.height) {
  output_format_ = find_format(settings.depth == 16          ? "RGBA_UNORM_INT16"
                               : is_srgb(*settings.format) ? "sRGBA_UNORM_INT8"
                                                           : "RGBA_UNORM_INT8");
}

double Resizer::storage_bytes() const {
  // In doubles: the product of a header's sides can pass 2^32.
  return double(input_.width) * input_.height * settings_.format->bytes +
         double(settings_.width) * settings_.height * output_format_->bytes;
}

void Resizer::allocate() {
  source_ = std::make_unique<TexelImage>(*settings_.format, input_.width, input_.height);
  // The source's memory is first touched here, on all threads, rather than
  // row by row as the decoder delivers them.
  TexelImage& source = *source_;
  parallel_rows(source.height(), settings_.threads,
                [&](int, int y) { std::memset(source.texel(0, y), 0, source.row_bytes()); });
  output_ = std::make_unique<TexelImage>(*output_format_, settings_.width, settings_.height);

  // Channel values of the codes: linear light through the library's sRGB
  // decoding for sRGB formats, code / maximum otherwise.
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
  // 8-bit sources in 8-bit RGBA orders: every (code, alpha) pair written
  // once through the write entry, then looked up.
  if (input_.depth == 8 && (std::strcmp(format.name, "RGBA_UNORM_INT8") == 0 ||
                            std::strcmp(format.name, "sRGBA_UNORM_INT8") == 0)) {
    byte_table_.resize(65536 + 256);
    uint8_t texel[4];
    for (int a = 0; a < 256; ++a) {
      float alpha = float(a) / 255.0f;
      for (int c = 0; c < 256; ++c) {
        float v = settings_.premultiply ? decoded_[c] * alpha : decoded_[c];
        format.write(tk_float4{v, v, v, alpha}, texel);
        byte_table_[a * 256 + c] = texel[0];
      }
      byte_table_[65536 + a] = texel[3];
    }
    // Where the write entry stores opaque codes unchanged, opaque pixels are copied.
    opaque_copies_ = byte_table_[65536 + 255] == 255;
    for (int c = 0; c < 256; ++c) opaque_copies_ = opaque_copies_ && byte_table_[255 * 256 + c] == c;
  }
}

void Resizer::store_rows(int first_y, int count, const uint8_t* samples, size_t stride) {
  auto start = std::chrono::steady_clock::now();
  parallel_rows(count, settings_.threads,
                [&](int, int i) { store_row(first_y + i, samples + size_t(i) * stride); });
  store_seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Resizer::store_row(int y, const void* samples) {
  TexelImage& source = *source_;
  const int width = input_.width;
  bool translucent = false;
  if (!byte_table_.empty()) {
    const uint8_t* in = static_cast<const uint8_t*>(samples);
    uint8_t* out = source.texel(0, y);
    for (int x = 0; x < width; ++x, in += 4, out += 4) {
      if (in[3] == 255 && opaque_copies_) {
        std::memcpy(out, in, 4);
        continue;
      }
      translucent |= in[3] != 255;
      const uint8_t* row = &byte_table_[in[3] * 256];
      out[0] = row[in[0]];
      out[1] = row[in[1]];
      out[2] = row[in[2]];
      out[3] = byte_table_[65536 + in[3]];
    }
  } else {
    const float* decoded = decoded_.data();
    const bool premultiply = settings_.premultiply;
    auto store = [&](const auto* in) {
      // The alpha code over the maximum code of the sample depth.
      const float maximum = sizeof *in == 2 ? 65535.0f : 255.0f;
      for (int x = 0; x < width; ++x, in += 4) {
        float alpha = float(in[3]) / maximum;
        translucent |= alpha != 1.0f;
        tk_float4 colour{decoded[in[0]], decoded[in[1]], decoded[in[2]], alpha};
        if (premultiply) colour = tk_float4{colour[0] * alpha, colour[1] * alpha, colour[2] * alpha, alpha};
        source.write(x, y, colour);
      }
    };
    if (input_.depth == 16) store(static_cast<const uint16_t*>(samples));
    else store(static_cast<const uint8_t*>(samples));
  }
  if (translucent) translucent_ = true;
}

void Resizer::run() {
  const TexelImage& from = *source_;
  TexelImage& out = *output_;
  const int width = out.width();
  const SamplePath path({settings_.address, true, settings_.linear}, from.format());
  const Taps columns = reduce_x_ ? area_taps(from.width(), width) : translated_taps(path, from, 0, width);
  const Taps rows = reduce_y_ ? area_taps(from.height(), out.height()) : translated_taps(path, from, 1, out.height());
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
  const WriteEntry write = out.format().write;
  const int bytes = out.format().bytes;
  Progress progress(settings_.progress, (long long)width * out.height());
  // A magnification whose corners all lie inside the image (every mode but
  // NONE) blends decoded texels with the blend entry the 2D reads share:
  // the same arithmetic on the same decoded values, each texel decoded once
  // a row instead of once a read. LUMINANCE reads post-process their blend.
  const bool blend = settings_.linear && !reduce_x_ && !reduce_y_ && !clamp &&
                     std::strncmp(format.name, "LUMINANCE", 9) != 0;
  // Colour divided by alpha again where the source was premultiplied, then written.
  auto store = [&](tk_float4 c, uint8_t* texel) {
    if (premultiply) {
      float a = c[3];
      c = a > 0.0f ? c / tk_float4{a, a, a, 1.0f} : tk_float4{0.0f, 0.0f, 0.0f, a};
    }
    write(c, texel);
  };
  std::vector<DecodedRows> decoded(settings_.threads, DecodedRows(from));
  parallel_rows(out.height(), settings_.threads, [&](int worker, int y) {
    uint8_t* texel = out.texel(0, y);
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
      if (!settings_.linear) {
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
