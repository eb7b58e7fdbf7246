// texelkit-resample: loads an image, stores it in an image format through
// the library's write entries, resizes it through the translation and read
// entries (resizer.h) and writes the result as a PNG.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "imaging/failure.h"
#include "imaging/formats.h"
#include "imaging/image.h"
#include "imaging/png_io.h"
#include "imaging/sampler.h"
#include "resizer.h"
#include "texelkit/texelkit.h"

namespace {

using namespace tkimg;
using tkresample::Resizer;

constexpr int kMaxSide = 32768;
constexpr long long kProgressPixels = 4LL << 20;  // report progress above 4 Mpixels
// The image storage (the source in the chosen format and the output)
// may take at most this much: a 32-bit process has 4 GiB of address space.
constexpr long long kMemoryCapMiB = 1536;

const char kUsage[] =
    "usage: texelkit-resample IN OUT [--scale S | --size WxH] [--filter nearest|linear]\n"
    "                         [--address MODE] [--format FORMAT | --linear-light]\n"
    "                         [--alpha premultiply|stored] [--depth 8|16] [--threads N]\n"
    "                         [--compression 0-9] [--version]\n"
    "Resizes the PNG or JPEG image IN and writes OUT as a PNG ('-': standard input or output).\n"
    "IN is stored in FORMAT (default RGBA_UNORM_INT8, RGBA_UNORM_INT16 for 16-bit input; any\n"
    "float-class format) through the library's write entries and sampled through its reads at\n"
    "the output pixel centres (--filter default linear, --address default CLAMP_TO_EDGE: NONE,\n"
    "CLAMP_TO_EDGE, REPEAT or MIRRORED_REPEAT); a reduced axis is filtered by area, each pair\n"
    "of source texels one linear read. Colour is filtered premultiplied by alpha and written\n"
    "with straight alpha; --alpha stored filters the channels as stored.\n"
    "--linear-light (or an sRGB FORMAT) filters 8-bit sRGB images in linear light. --depth sets\n"
    "the output's bits a channel (default the input's), --threads the threads (default all CPUs\n"
    "this process may use). --scale (default 1) or --size sets the output size.\n";

struct Options {
  std::string in, out;
  double scale = 1.0;
  int width = 0, height = 0;  // from --size, else 0
  bool linear = true;
  Address address = Address::ClampToEdge;
  const Format* format = nullptr;  // nullptr: by the input's depth
  bool linear_light = false;
  bool premultiply = true;
  int depth = 0;  // 0: the input's
  int threads = 0;
  int compression = 6;
};

// A whole-string integer from low to high.
bool parse_int(const std::string& text, int low, int high, int& result) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || text[0] == '-' || text[0] == '+' || value < low || value > high) return false;
  result = int(value);
  return true;
}

int available_cpus() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  unsigned n = std::thread::hardware_concurrency();
  return n ? int(n) : 1;
}

Options parse(int argc, char** argv) {
  Options options;
  bool have_scale = false, have_size = false;
  std::vector<std::string> files;
  const std::vector<std::string> valued = {"--scale", "--size",  "--filter",  "--address",    "--format",
                                           "--alpha", "--depth", "--threads", "--compression"};
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(kExitOk);
    }
    if (arg == "--version") {
      print_version("texelkit-resample", TEXELKIT_VERSION_STRING);
      std::exit(kExitOk);
    }
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      files.push_back(arg);
      continue;
    }
    std::string value;
    size_t equals = arg.find('=');
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
    } else if (std::find(valued.begin(), valued.end(), arg) != valued.end()) {
      if (++i == argc) throw usage_error(arg + " needs a value");
      value = argv[i];
    }
    if (arg == "--scale") {
      char* end = nullptr;
      options.scale = std::strtod(value.c_str(), &end);
      if (value.empty() || *end || !(options.scale > 0.0) || !std::isfinite(options.scale))
        throw usage_error("--scale needs a positive number, not '" + value + "'");
      have_scale = true;
    } else if (arg == "--size") {
      size_t x = value.find('x');
      if (x == std::string::npos || !parse_int(value.substr(0, x), 1, kMaxSide, options.width) ||
          !parse_int(value.substr(x + 1), 1, kMaxSide, options.height))
        throw usage_error("--size needs WxH with sides 1 to " + std::to_string(kMaxSide) + ", not '" + value + "'");
      have_size = true;
    } else if (arg == "--filter") {
      if (value != "nearest" && value != "linear")
        throw usage_error("--filter needs nearest or linear, not '" + value + "'");
      options.linear = value == "linear";
    } else if (arg == "--address") {
      options.address = parse_address(value);
    } else if (arg == "--format") {
      options.format = find_format(value);
      if (!options.format)
        throw usage_error("unknown or not float-class format '" + value + "'; choose one of " + format_names());
    } else if (arg == "--linear-light") {
      options.linear_light = true;
    } else if (arg == "--alpha") {
      if (value != "premultiply" && value != "stored")
        throw usage_error("--alpha needs premultiply or stored, not '" + value + "'");
      options.premultiply = value == "premultiply";
    } else if (arg == "--depth") {
      if (value != "8" && value != "16") throw usage_error("--depth needs 8 or 16, not '" + value + "'");
      options.depth = std::stoi(value);
    } else if (arg == "--threads") {
      if (!parse_int(value, 1, 1024, options.threads))
        throw usage_error("--threads needs a number from 1 to 1024, not '" + value + "'");
    } else if (arg == "--compression") {
      if (!parse_int(value, 0, 9, options.compression))
        throw usage_error("--compression needs a level from 0 to 9, not '" + value + "'");
    } else {
      throw usage_error("unknown option '" + arg + "'");
    }
  }
  if (files.size() != 2) throw usage_error("expected IN.png and OUT.png");
  if (have_scale && have_size) throw usage_error("give --scale or --size, not both");
  if (options.linear_light) {
    if (options.format && options.format->name[0] != 's')
      throw usage_error("--linear-light needs an sRGB format, not " + std::string(options.format->name));
    if (!options.format) options.format = find_format("sRGBA_UNORM_INT8");
  }
  options.in = files[0];
  options.out = files[1];
  if (!options.threads) options.threads = available_cpus();
  return options;
}

// The output size from --size, or the input size times --scale.
void output_size(const Options& options, const ImageHeader& input, int& width, int& height) {
  width = options.width;
  height = options.height;
  if (!width) {
    double w = std::round(input.width * options.scale), h = std::round(input.height * options.scale);
    if (w > kMaxSide || h > kMaxSide)
      throw usage_error("--scale " + std::to_string(options.scale) + " gives an output larger than " +
                        std::to_string(kMaxSide) + " pixels a side");
    width = w < 1 ? 1 : int(w);
    height = h < 1 ? 1 : int(h);
  }
}

std::string mib(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f MiB", bytes / (1 << 20));
  return text;
}

int run(const Options& options) {
  ImageReader reader(options.in);
  const ImageHeader& header = reader.header();
  std::string in_name = options.in == "-" ? "standard input" : "'" + options.in + "'";
  const bool srgb = options.format && options.format->name[0] == 's';
  if (srgb && header.depth != 8)
    throw usage_error("linear light (an sRGB format) needs an 8-bit image; " + in_name + " has " +
                      std::to_string(header.depth) + " bits a channel");
  const Format* format = options.format ? options.format
                                        : find_format(header.depth == 16 ? "RGBA_UNORM_INT16" : "RGBA_UNORM_INT8");
  // Refused from the header, before any pixel is decoded: first the input
  // alone, then with the output.
  const double cap = double(kMemoryCapMiB << 20);
  const std::string image = "a " + std::to_string(header.width) + "x" + std::to_string(header.height) + " " +
                            header.kind + " image";
  double input_bytes = double(header.width) * header.height * format->bytes;
  if (input_bytes > cap)
    throw io_error("cannot read " + in_name + ": " + image + " needs " + mib(input_bytes) + " of image storage as " +
                   format->name + ", more than the cap of " + mib(cap));
  int width, height;
  output_size(options, header, width, height);
  tkresample::Settings settings{format,
                                width,
                                height,
                                options.linear,
                                options.address,
                                options.premultiply,
                                options.depth ? options.depth : header.depth,
                                options.threads,
                                static_cast<long long>(width) * height > kProgressPixels};
  if (settings.depth == 16 && srgb) throw usage_error("linear light writes 8-bit sRGB: --depth 16 does not apply");
  Resizer resizer(settings, header);
  double needed = resizer.storage_bytes();
  if (needed > cap)
    throw io_error("cannot read " + in_name + ": " + image + " resized to " + std::to_string(width) + "x" +
                   std::to_string(height) + " needs " + mib(needed) + " of image storage, more than the cap of " +
                   mib(cap));
  OutputFile out(options.out);  // an unwritable output fails here, before the work

  resizer.allocate();
  // Decoded rows go to the store in batches, each split over the threads.
  const size_t row_bytes = size_t(header.width) * 4 * (header.depth / 8);
  const int batch = std::max(1, std::min(header.height, int((4 << 20) / std::max<size_t>(row_bytes, 1))));
  std::vector<uint8_t> rows(row_bytes * batch);
  int first = 0;
  reader.read([&](int y, const void* samples) {
    std::memcpy(&rows[size_t(y - first) * row_bytes], samples, row_bytes);
    if (y - first + 1 == batch || y + 1 == header.height) {
      resizer.store_rows(first, y - first + 1, rows.data(), row_bytes);
      first = y + 1;
    }
  });
  auto start = std::chrono::steady_clock::now();
  resizer.run();
  double filter = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  TexelImage& result = resizer.output();
  out.write_png(width, height, settings.depth, result.texel(0, 0), result.row_bytes(), options.compression,
                options.threads);

  double seconds = resizer.store_seconds() + filter, mpixels = double(width) * height / 1e6;
  std::fprintf(out.is_stdout() ? stderr : stdout,
               "texelkit-resample: wrote %s: %dx%d -> %dx%d, %s, %s %s, %s alpha, %d-bit, %d threads%s; "
               "resize %.4f s (store %.4f s, filter %.4f s), %.2f Mpixels out (%.1f Mpixels/s)\n",
               out.is_stdout() ? "standard output" : options.out.c_str(), header.width, header.height, width, height,
               format->name, options.linear ? "linear" : "nearest", address_name(options.address),
               options.premultiply ? "premultiplied" : "stored", settings.depth, options.threads, resizer.reduces() ? ", area reduction" : "",
               seconds, resizer.store_seconds(), filter, mpixels, seconds > 0 ? mpixels / seconds : 0.0);
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  return tkimg::run_tool("texelkit-resample", [&] { return run(parse(argc, argv)); });
}
