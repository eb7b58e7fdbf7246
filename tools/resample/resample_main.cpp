// texelkit-resample: loads an image, stores it in an image format through
// the library's write entries, resamples it through the translation and
// read entries and writes the result as a PNG.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/failure.h"
#include "imaging/formats.h"
#include "imaging/image.h"
#include "imaging/png_io.h"
#include "imaging/sampler.h"
#include "texelkit/texelkit.h"

namespace {

using namespace tkimg;

constexpr int kMaxSide = 32768;
constexpr long long kMaxPixels = 1LL << 26;
constexpr long long kProgressPixels = 4LL << 20;  // report progress above 4 Mpixels

const char kUsage[] =
    "usage: texelkit-resample IN.png OUT.png [--scale S | --size WxH] [--filter nearest|linear]\n"
    "                         [--address MODE] [--format FORMAT]\n"
    "Stores IN in FORMAT (default RGBA_UNORM_INT8, any float-class format) through the library's\n"
    "write entries, resamples it with normalized coordinates at the output pixel centres\n"
    "(--filter default linear, --address default CLAMP_TO_EDGE: NONE, CLAMP_TO_EDGE, REPEAT or\n"
    "MIRRORED_REPEAT), and writes OUT as a PNG. --scale (default 1) or --size sets the output size.\n";

struct Options {
  std::string in, out;
  double scale = 1.0;
  int width = 0, height = 0;  // from --size, else 0
  bool linear = true;
  Address address = Address::ClampToEdge;
  const Format* format = nullptr;
};

// A whole-string positive integer of at most kMaxSide.
bool parse_side(const std::string& text, int& side) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || text[0] == '-' || text[0] == '+' || value < 1 || value > kMaxSide) return false;
  side = int(value);
  return true;
}

Options parse(int argc, char** argv) {
  Options options;
  options.format = find_format("RGBA_UNORM_INT8");
  bool have_scale = false, have_size = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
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
    } else if (arg == "--scale" || arg == "--size" || arg == "--filter" || arg == "--address" || arg == "--format") {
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
      if (x == std::string::npos || !parse_side(value.substr(0, x), options.width) ||
          !parse_side(value.substr(x + 1), options.height))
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
    } else {
      throw usage_error("unknown option '" + arg + "'");
    }
  }
  if (files.size() != 2) throw usage_error("expected IN.png and OUT.png");
  if (have_scale && have_size) throw usage_error("give --scale or --size, not both");
  options.in = files[0];
  options.out = files[1];
  return options;
}

// The output size from --size, or the input size times --scale.
void output_size(const Options& options, const Rgba8Image& input, int& width, int& height) {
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
  if (static_cast<long long>(width) * height > kMaxPixels)
    throw usage_error("output of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is too large");
}

int run(const Options& options) {
  Rgba8Image input = load_png(options.in);
  int width, height;
  output_size(options, input, width, height);
  SamplePath path({options.address, true, options.linear}, *options.format);

  TexelImage source(*options.format, input.width, input.height);
  source.write_all(input);
  TexelImage result(*find_format("RGBA_UNORM_INT8"), width, height);

  bool report = static_cast<long long>(width) * height > kProgressPixels;
  int next_report = 1;
  auto start = std::chrono::steady_clock::now();
  for (int y = 0; y < height; ++y) {
    float t = (float(y) + 0.5f) / float(height);
    for (int x = 0; x < width; ++x) {
      float s = (float(x) + 0.5f) / float(width);
      result.write(x, y, path.sample(tk_float4{s, t, 0.0f, 0.0f}, source.descriptor(), source.base()));
    }
    if (report && (y + 1) * 10 >= next_report * height) {
      std::fprintf(stderr, "texelkit-resample: %d%% (%d of %d rows)\n", next_report * 10, y + 1, height);
      ++next_report;
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  save_png(options.out, width, height, result.texel(0, 0));
  double mpixels = double(width) * height / 1e6;
  std::printf("texelkit-resample: wrote %s: %dx%d -> %dx%d, %s, %s %s, %.2f Mpixels in %.3f s (%.1f Mpixels/s)\n",
              options.out.c_str(), input.width, input.height, width, height, options.format->name,
              options.linear ? "linear" : "nearest", address_name(options.address), mpixels, seconds,
              seconds > 0 ? mpixels / seconds : 0.0);
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  return tkimg::run_tool("texelkit-resample", [&] { return run(parse(argc, argv)); });
}
