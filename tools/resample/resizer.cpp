#include "resizer.h"

#include <atomic>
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

// Runs row(y) for y = 0 .. rows - 1 on `threads` threads, rows handed out
// in small batches so that uneven rows even out.
void parallel_rows(int rows, int threads, const std::function<void(int)>& row) {
  constexpr int kBatch = 8;
  std::atomic<int> next{0};
  auto work = [&] {
    for (int start; (start = next.fetch_add(kBatch)) < rows;)
      for (int y = start; y < rows && y < start + kBatch; ++y) row(y);
  };
  int helpers = std::min(threads, (rows + kBatch - 1) / kBatch) - 1;
  std::vector<std::thread> pool;
  for (int i = 0; i < helpers; ++i) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
}

// The translation of one axis, taken from the lanes of whole-coordinate
// translations: coordinate lanes are translated independently, so the
// result for (s, t) has the x lanes of (s, t0) and the y lanes of (s0, t).
struct Taps {
  std::vector<int> lower, upper;
  std::vector<float> weight;
  tk_int4 lower_zw, upper_zw;  // the z and w lanes, the same for every coordinate
  tk_float4 weight_zw;
};

Taps axis_taps(const Settings& settings, const TexelImage& image, int axis, int count, double stretch) {
  const SamplePath path({settings.address, true, settings.linear}, image.format());
  Taps taps;
  taps.lower.resize(count);
  taps.upper.resize(count);
  taps.weight.resize(count);
  for (int i = 0; i < count; ++i) {
    // Normalized coordinate of the output pixel centre, as a kernel computes it.
    float s = (float(i) + 0.5f) / float(count);
    if (stretch != 1.0) s = float(((double(i) + 0.5) / count) * stretch);
    tk_float4 coord{0.5f, 0.5f, 0.0f, 0.0f};
    coord[axis] = s;
    alignas(16) tk_int4 lower, upper;
    tk_float4 weights = path.translate(coord, image.descriptor(), &lower, &upper);
    taps.lower[i] = lower[axis];
    taps.upper[i] = upper[axis];
    taps.weight[i] = weights[axis];
    taps.lower_zw = lower;
    taps.upper_zw = upper;
    taps.weight_zw = weights;
  }
  return taps;
}

}  // namespace

Resizer::Resizer(const Settings& settings, const ImageHeader& input) : settings_(settings), input_(input) {
  output_format_ = find_format(settings.depth == 16          ? "RGBA_UNORM_INT16"
                               : is_srgb(*settings.format) ? "sRGBA_UNORM_INT8"
                                                           : "RGBA_UNORM_INT8");
  Size size{input.width, input.height, double(input.width), double(input.height), false, false};
  sizes_.push_back(size);
  if (!settings.linear) return;
  // Halve an axis while the level is at least twice the output on it.
  for (;;) {
    size.half_x = size.extent_x >= 2.0 * settings.width;
    size.half_y = size.extent_y >= 2.0 * settings.height;
    if (!size.half_x && !size.half_y) break;
    if (size.half_x) size.width = (size.width + 1) / 2, size.extent_x /= 2;
    if (size.half_y) size.height = (size.height + 1) / 2, size.extent_y /= 2;
    sizes_.push_back(size);
  }
}

size_t Resizer::storage_bytes() const {
  size_t bytes = TexelImage::storage_bytes(*output_format_, settings_.width, settings_.height);
  for (const Size& size : sizes_) bytes += TexelImage::storage_bytes(*settings_.format, size.width, size.height);
  return bytes;
}

void Resizer::allocate() {
  for (const Size& size : sizes_)
    levels_.push_back(std::make_unique<TexelImage>(*settings_.format, size.width, size.height));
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
  }
}

void Resizer::store_row(int y, const void* samples) {
  auto start = std::chrono::steady_clock::now();
  TexelImage& source = *levels_[0];
  const int width = input_.width;
  if (!byte_table_.empty()) {
    const uint8_t* in = static_cast<const uint8_t*>(samples);
    uint8_t* out = source.texel(0, y);
    for (int x = 0; x < width; ++x, in += 4, out += 4) {
      const uint8_t* row = &byte_table_[in[3] * 256];
      out[0] = row[in[0]];
      out[1] = row[in[1]];
      out[2] = row[in[2]];
      out[3] = byte_table_[65536 + in[3]];
    }
  } else {
    const float* decoded = decoded_.data();
    auto store = [&](const auto* in) {
      for (int x = 0; x < width; ++x, in += 4) {
        float alpha = input_.depth == 16 ? float(in[3]) / 65535.0f : float(in[3]) / 255.0f;
        float k = settings_.premultiply ? alpha : 1.0f;
        tk_float4 colour{decoded[in[0]], decoded[in[1]], decoded[in[2]], alpha};
        if (settings_.premultiply) colour = tk_float4{colour[0] * k, colour[1] * k, colour[2] * k, alpha};
        source.write(x, y, colour);
      }
    };
    if (input_.depth == 16) store(static_cast<const uint16_t*>(samples));
    else store(static_cast<const uint8_t*>(samples));
  }
  store_seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Resizer::run() {
  long long total = 0;
  for (size_t i = 1; i < sizes_.size(); ++i) total += (long long)sizes_[i].width * sizes_[i].height;
  total += (long long)settings_.width * settings_.height;
  Progress progress(settings_.progress, total);
  progress_ = &progress;
  for (size_t i = 1; i < sizes_.size(); ++i)
    reduce(*levels_[i - 1], *levels_[i], sizes_[i]);
  sample(*levels_.back(), sizes_.back());
  progress_ = nullptr;
}

void Resizer::reduce(const TexelImage& from, TexelImage& to, const Size& size) {
  const bool half_x = size.half_x, half_y = size.half_y;
  const LinearRead read = from.format().linear2d_no_clamp;
  const tk_float4 weights{half_x ? 0.5f : 0.0f, half_y ? 0.5f : 0.0f, 0.0f, 0.0f};
  const int last_x = from.width() - 1, last_y = from.height() - 1;
  parallel_rows(to.height(), settings_.threads, [&](int y) {
    int y0 = half_y ? 2 * y : y, y1 = half_y ? std::min(2 * y + 1, last_y) : y;
    for (int x = 0; x < to.width(); ++x) {
      int x0 = half_x ? 2 * x : x, x1 = half_x ? std::min(2 * x + 1, last_x) : x;
      to.write(x, y, read(tk_int4{x0, y0, 0, 0}, tk_int4{x1, y1, 0, 0}, weights, from.descriptor(), from.base()));
    }
    progress_->add(to.width());
  });
}

void Resizer::sample(const TexelImage& from, const Size& size) {
  TexelImage& out = *output_;
  const int width = out.width();
  // Normalized coordinates over the source's extent in this level, which
  // an odd size halved leaves a fraction of a texel short of the level.
  Taps columns = axis_taps(settings_, from, 0, width, size.extent_x / from.width());
  Taps rows = axis_taps(settings_, from, 1, out.height(), size.extent_y / from.height());
  const bool premultiply = settings_.premultiply;
  const ImageDescriptor* image = from.descriptor();
  const void* base = from.base();
  const Format& format = from.format();
  const bool clamp = settings_.address == Address::None || settings_.address == Address::ClampToEdge;
  const LinearRead linear = clamp ? format.linear2d_clamp : format.linear2d_no_clamp;
  const NearestRead nearest = clamp ? format.nearest_clamp : format.nearest_no_clamp;
  const WriteEntry write = out.format().write;
  parallel_rows(out.height(), settings_.threads, [&](int y) {
    uint8_t* texel = out.texel(0, y);
    const int bytes = out.format().bytes;
    for (int x = 0; x < width; ++x, texel += bytes) {
      tk_float4 c;
      if (settings_.linear) {
        tk_int4 lower{columns.lower[x], rows.lower[y], columns.lower_zw[2], columns.lower_zw[3]};
        tk_int4 upper{columns.upper[x], rows.upper[y], columns.upper_zw[2], columns.upper_zw[3]};
        tk_float4 weights{columns.weight[x], rows.weight[y], columns.weight_zw[2], columns.weight_zw[3]};
        c = linear(lower, upper, weights, image, base);
      } else {
        c = nearest(tk_int4{columns.lower[x], rows.lower[y], columns.lower_zw[2], columns.lower_zw[3]}, image, base);
      }
      if (premultiply) {
        float a = c[3];
        c = a > 0.0f ? tk_float4{c[0] / a, c[1] / a, c[2] / a, a} : tk_float4{0.0f, 0.0f, 0.0f, a};
      }
      write(c, texel);
    }
    progress_->add(width);
  });
}

}  // namespace tkresample
