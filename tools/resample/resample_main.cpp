// texelkit-resample: loads an image, stores it in an image format through
// the library's write entries, resizes it through the translation and read
// entries (resizer.h) and writes the result as a PNG.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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

// Bounds both sides given to --size and, in output_size(), both sides that --scale gives. An input
// side has no bound of its own here, but at the default scale of 1 a longer one is refused as an
// output.
constexpr int kMaxSide = 32768;
// Compared with the output's pixels, and only a larger count reports: 2048x2048 is exactly 4 << 20
// and stays silent.
constexpr long long kProgressPixels = 4LL << 20;  // report progress above 4 Mpixels
// The image storage (the source in the chosen format and the output)
// may take at most this much: a 32-bit process has 4 GiB of address space.
constexpr long long kMemoryCapMiB = 1536;

const char kUsage[] =
    "usage: texelkit-resample IN OUT [--scale S | --size WxH] [--filter FILTER] [--address MODE]\n"
    "                         [--format FORMAT | --linear-light] [--alpha premultiply|stored]\n"
    "                         [--channels gray|gray-alpha|rgb|rgba] [--depth 8|16] [--no-autorotate]\n"
    "                         [--max-pixels N] [--threads N] [--compression 0-9] [--quality 1-100]\n"
    "                         [--quiet] [--version]\n"
    "Resizes the PNG or JPEG image IN and writes OUT as a PNG, or as a JPEG for --quality (default\n"
    "90) or an OUT ending in .jpg or .jpeg ('-': standard input or output).\n"
    "IN is turned as its EXIF orientation says (unless --no-autorotate), stored in FORMAT (any\n"
    "float-class format; default RGBA_UNORM_INT16 for 16-bit input or input with alpha,\n"
    "RGBA_UNORM_INT8 otherwise) through the library's write entries and filtered with FILTER:\n"
    "bicubic (default), lanczos3 or bilinear (widened by the factor where reduced), box (area),\n"
    "nearest, or linear (the library's linear reads: bilinear where magnified, area where\n"
    "reduced). --address (default CLAMP_TO_EDGE: NONE, CLAMP_TO_EDGE, REPEAT or MIRRORED_REPEAT)\n"
    "sets what lies outside. Colour is filtered premultiplied by alpha and written with straight\n"
    "alpha; --alpha stored filters the channels as stored.\n"
    "--linear-light (or an sRGB FORMAT) filters 8-bit sRGB images in linear light. The output\n"
    "keeps the input's channels and bits a channel (--channels, --depth to choose), its ICC\n"
    "profile and its pixel density (scaled). --threads sets the threads (default all CPUs this\n"
    "process may use). --scale (default 1) or --size sets the output size. An input of more\n"
    "than --max-pixels pixels (default 89478485) is refused from its header. The summary line\n"
    "goes to standard error (--quiet: none).\n";

// What parse() hands to run(). Values that depend on the input's header (format, depth, channels)
// keep a null or 0 that run() resolves once the header is read; the thread count is already
// resolved when parse() returns.
struct Options {
  std::string in, out;
  double scale = 1.0;
  // Error messages quote these texts, so the user sees what was typed and not a reformatted
  // number.
  std::string scale_text, size_text;  // as given
  int width = 0, height = 0;  // from --size, else 0
  tkresample::Filter filter = tkresample::Filter::Bicubic;
  bool have_scale = false, have_size = false;
  Address address = Address::ClampToEdge;
  const Format* format = nullptr;  // nullptr: by the input's depth and alpha
  bool linear_light = false;
  bool premultiply = true;
  int depth = 0;     // 0: the input's
  int channels = 0;  // 0: the input's
  bool autorotate = true;
  bool quiet = false;
  long long max_pixels = ReadLimits().max_pixels;
  int threads = 0;
  // Level 0 is a valid choice, so 0 cannot stand for "not given" here as it does for threads and
  // quality.
  int compression = -1;  // -1: the default, by the output's depth
  int quality = 0;  // 0: PNG unless OUT ends in .jpg or .jpeg (then 90)
};

struct FilterName {
  const char* name;
  tkresample::Filter filter;
};
// Serves both ways: parse() turns a name into a filter and filter_name() turns it back for the
// summary line. A new filter needs a row here for either to work.
const FilterName kFilters[] = {{"nearest", tkresample::Filter::Nearest},   {"linear", tkresample::Filter::Linear},
                               {"box", tkresample::Filter::Box},           {"bilinear", tkresample::Filter::Bilinear},
                               {"bicubic", tkresample::Filter::Bicubic},   {"lanczos3", tkresample::Filter::Lanczos3}};
// The position plus one is the channel count, so the order must stay 1 to 4 channels.
const char* const kChannels[] = {"gray", "gray-alpha", "rgb", "rgba"};

const char* filter_name(tkresample::Filter filter) {
  for (const FilterName& f : kFilters)
    if (f.filter == filter) return f.name;
  // Reached only for a filter that has no row in kFilters.
  return "";
}

// A whole-string integer from low to high.
bool parse_int(const std::string& text, int low, int high, int& result) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  // *end is nonzero when anything follows the digits, so "8x" fails. A number too large for long
  // comes back as LONG_MAX, which lies above each high that parse() passes. On failure result
  // keeps its old value.
  if (text.empty() || *end || text[0] == '-' || text[0] == '+' || value < low || value > high) return false;
  result = int(value);
  return true;
}

int available_cpus() {
  cpu_set_t set;
  // Counts the CPUs in the affinity mask, not those of the machine: a process bound to 2 of 16
  // CPUs gets 2. If the call fails, the standard library's count is used, which may be 0 when
  // unknown and then becomes 1.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  unsigned n = std::thread::hardware_concurrency();
  return n ? int(n) : 1;
}

// Walks the arguments once, with file names and options in any order; a repeated option overwrites
// its earlier value. Bad input throws usage_error, while --help and --version exit at once,
// without looking at the arguments after them. Rules that involve several options are checked
// after the loop, when all of them are known.
Options parse(int argc, char** argv) {
  Options options;
  bool& have_scale = options.have_scale;
  bool& have_size = options.have_size;
  std::vector<std::string> files;
  // Options that may take their value from the next argument. One left out here would work only as
  // --name=value: written with a space, its value would be taken as a file name.
  const std::vector<std::string> valued = {"--scale",   "--size",    "--filter",      "--address",
                                           "--format",  "--alpha",   "--depth",       "--threads",
                                           "--compression", "--channels", "--max-pixels", "--quality"};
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
    // Only a leading "--" makes an option, so "-" gets through as standard input or output. Apart
    // from -h, an argument with a single dash is a file name too.
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      files.push_back(arg);
      continue;
    }
    std::string value;
    // Splits at the first '=', so "--size=640x480" becomes "--size" and "640x480", and a value may
    // contain further '=' signs. File names were taken above and are never split.
    size_t equals = arg.find('=');
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
    } else if (std::find(valued.begin(), valued.end(), arg) != valued.end()) {
      // The next argument is consumed whatever it looks like: in "--scale --quiet" the value is
      // "--quiet", which the number check then refuses.
      if (++i == argc) throw usage_error(arg + " needs a value");
      value = argv[i];
    }
    if (arg == "--scale") {
      // A decimal number: strtod's hexadecimal and infinite forms are not.
      char* end = nullptr;
      options.scale = std::strtod(value.c_str(), &end);
      // Written as !(scale > 0.0) so that NaN is refused along with 0 and negative numbers. An
      // overflow such as 1e400 becomes infinite and fails isfinite(); an underflow to 0 fails the
      // first test. The character list is what stops "0x10", which strtod accepts.
      if (value.empty() || *end || !(options.scale > 0.0) || !std::isfinite(options.scale) ||
          value.find_first_not_of("0123456789.eE+-") != std::string::npos)
        throw usage_error("--scale needs a positive number, not '" + value + "'");
      have_scale = true;
      options.scale_text = value;
    } else if (arg == "--size") {
      // The first 'x' divides the sides. "640x480x2" leaves "480x2" for the height, which
      // parse_int() refuses for its trailing characters.
      size_t x = value.find('x');
      if (x == std::string::npos || !parse_int(value.substr(0, x), 1, kMaxSide, options.width) ||
          !parse_int(value.substr(x + 1), 1, kMaxSide, options.height))
        throw usage_error("--size needs WxH with sides 1 to " + std::to_string(kMaxSide) + ", not '" + value + "'");
      have_size = true;
      options.size_text = value;
    } else if (arg == "--filter") {
      const FilterName* found = nullptr;
      for (const FilterName& f : kFilters)
        if (value == f.name) found = &f;
      if (!found)
        throw usage_error("--filter needs nearest, linear, box, bilinear, bicubic or lanczos3, not '" + value + "'");
      options.filter = found->filter;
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
    } else if (arg == "--channels") {
      // An unknown name makes find() return the end, index 4, so the result is 5 and the next test
      // refuses it; "rgb" has index 2 and gives 3.
      options.channels = int(std::find(std::begin(kChannels), std::end(kChannels), value) - std::begin(kChannels)) + 1;
      if (options.channels > 4)
        throw usage_error("--channels needs gray, gray-alpha, rgb or rgba, not '" + value + "'");
    } else if (arg == "--max-pixels") {
      char* end = nullptr;
      options.max_pixels = std::strtoll(value.c_str(), &end, 10);
      // The list of digits refuses signs and blanks, which strtoll alone would accept.
      if (value.empty() || *end || value.find_first_not_of("0123456789") != std::string::npos || options.max_pixels < 1)
        throw usage_error("--max-pixels needs a positive whole number, not '" + value + "'");
    } else if (arg == "--no-autorotate") {
      options.autorotate = false;
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--threads") {
      if (!parse_int(value, 1, 1024, options.threads))
        throw usage_error("--threads needs a number from 1 to 1024, not '" + value + "'");
    } else if (arg == "--quality") {
      // The range starts at 1, which leaves 0 free to mean that no quality was given.
      if (!parse_int(value, 1, 100, options.quality))
        throw usage_error("--quality needs a JPEG quality from 1 to 100, not '" + value + "'");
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
    // A name beginning with 's' is what marks an sRGB format; run() applies the same test, so the
    // two must change together.
    if (options.format && options.format->name[0] != 's')
      throw usage_error("--linear-light needs an sRGB format, not " + std::string(options.format->name));
    // Must be filled in here: a format left null would make run() choose a UNORM format by depth
    // and alpha, with no linear light.
    if (!options.format) options.format = find_format("sRGBA_UNORM_INT8");
  }
  options.in = files[0];
  options.out = files[1];
  // From here on the count is a real one, which run() passes unchanged to the resizer, the PNG
  // writer and the summary line.
  if (!options.threads) options.threads = available_cpus();
  return options;
}

// The output size from --size, or the size of the (turned) input times
// --scale; width and height are the input's there.
void output_size(const Options& options, const std::string& in_name, const ImageHeader& header, int& width,
                 int& height) {
  // Both sides are taken as given, so the aspect ratio may change.
  if (options.have_size) {
    width = options.width;
    height = options.height;
    return;
  }
  // Halves round away from zero: 101 pixels at 0.5 give 50.5, so 51. The products stay in double
  // until they have been compared with kMaxSide, because a large scale would not fit an int.
  double w = std::round(width * options.scale), h = std::round(height * options.scale);
  if (w > kMaxSide || h > kMaxSide) {
    std::string size = std::to_string((long long)w) + "x" + std::to_string((long long)h);
    // Without --scale the factor is 1, so it is the input itself that is too large. That is
    // reported as an io_error about the image and not as a usage error.
    if (!options.have_scale)
      throw io_error("cannot resize " + in_name + ": a " + std::to_string(width) + "x" + std::to_string(height) + " " +
                     header.kind + " image is larger than the output's " + std::to_string(kMaxSide) +
                     " pixels a side: give --scale or --size");
    throw usage_error("--scale " + options.scale_text + " gives a " + size + " output, larger than " +
                      std::to_string(kMaxSide) + " pixels a side");
  }
  // A strong reduction can round to 0, which is raised to 1: 3 pixels at 0.1 give 0.3, then 0,
  // then 1.
  width = w < 1 ? 1 : int(w);
  height = h < 1 ? 1 : int(h);
}

// A JPEG is written for --quality or an output named .jpg or .jpeg.
bool jpeg_output(const Options& options) {
  std::string name = options.out;
  // The cast matters because tolower() is undefined for negative values, which bytes above 127
  // have where char is signed.
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  auto ends = [&](const std::string& end) {
    // The length test comes first because the subtraction is unsigned and would wrap for a name
    // shorter than the ending.
    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
  };
  return options.quality || ends(".jpg") || ends(".jpeg");
}

std::string mib(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f MiB", bytes / (1 << 20));
  return text;
}

// The density scaled with the image: the same physical size.
Density scaled_density(Density density, bool turned, int in_w, int in_h, int out_w, int out_h) {
  // The sizes passed in are those after the turn, so the axes must be swapped before scaling. With
  // 600 pixels reduced to 300, a density of 3000 becomes 1500; a 0 (none given) stays 0.
  if (turned) std::swap(density.x, density.y);
  density.x = unsigned(std::lround(double(density.x) * out_w / in_w));
  density.y = unsigned(std::lround(double(density.y) * out_h / in_h));
  return density;
}

// Goes from cheap checks to costly work: the header, the options against the header, the storage
// needed, the output file, and only then the pixels. Keep new refusals above the opening of the
// output, so that a bad request costs neither decoding nor a temporary file.
int run(const Options& options) {
  ImageReader reader(options.in, ReadLimits{options.max_pixels});
  const ImageHeader& header = reader.header();
  std::string in_name = options.in == "-" ? "standard input" : "'" + options.in + "'";
  const bool srgb = options.format && options.format->name[0] == 's';
  if (srgb && header.depth != 8)
    throw usage_error("linear light (an sRGB format) needs an 8-bit image; " + in_name + " has " +
                      std::to_string(header.depth) + " bits a channel");
  // Premultiplied colour of faint pixels needs more than 8 bits: images
  // with alpha are stored at 16.
  const bool alpha = header.channels == 2 || header.channels == 4;
  const int channels = options.channels ? options.channels : header.channels;
  // A grey image written as grey goes through one channel.
  const bool grey = !options.format && header.channels == 1 && channels == 1;
  // An explicit format wins. Otherwise a grey image kept grey gets one channel at its own depth,
  // and others get RGBA: an 8-bit RGBA file is stored at 16 bits when premultiplied, but at 8 bits
  // with --alpha stored.
  const Format* format = options.format ? options.format
                         : grey         ? find_format(header.depth == 16 ? "R_UNORM_INT16" : "R_UNORM_INT8")
                                        : find_format(header.depth == 16 || (alpha && options.premultiply)
                                                          ? "RGBA_UNORM_INT16"
                                                          : "RGBA_UNORM_INT8");
  const int orientation = options.autorotate ? header.orientation : 1;
  // EXIF orientations 5 to 8 exchange rows and columns, so a 4000x3000 file is shown as 3000x4000.
  const bool turned = orientation >= 5;
  // Refused from the header, before any pixel is decoded: first the input
  // alone, then with the output.
  const double cap = double(kMemoryCapMiB << 20);
  const std::string image = "a " + std::to_string(header.width) + "x" + std::to_string(header.height) + " " +
                            header.kind + " image";
  // Computed in double, since the product can exceed 32 bits: 40000x40000 at 8 bytes a texel is
  // 12.8e9.
  double input_bytes = double(header.width) * header.height * format->bytes;
  if (input_bytes > cap)
    throw io_error("cannot read " + in_name + ": " + image + " needs " + mib(input_bytes) + " of image storage as " +
                   format->name + ", more than the cap of " + mib(cap));
  // These start as the size of the input after the turn, and output_size() below replaces them
  // with the output's. The copies on the next line keep the turned input size for
  // scaled_density().
  int width = turned ? header.height : header.width, height = turned ? header.width : header.height;
  const int source_width = width, source_height = height;
  output_size(options, in_name, header, width, height);
  // The values are matched by position, so their order must follow the members of
  // tkresample::Settings. Progress is asked for only when standard error is a terminal, which
  // keeps it out of logs.
  tkresample::Settings settings{format,
                                width,
                                height,
                                options.filter,
                                options.address,
                                options.premultiply,
                                options.depth ? options.depth : header.depth,
                                options.threads,
                                !options.quiet && isatty(2) && static_cast<long long>(width) * height > kProgressPixels,
                                orientation,
                                grey};
  if (settings.depth == 16 && srgb) throw usage_error("linear light writes 8-bit sRGB: --depth 16 does not apply");
  Resizer resizer(settings, header);
  // Asked before resizer.allocate(), which runs only inside the resize step below, so a refusal
  // comes before that allocation.
  double needed = resizer.storage_bytes();
  if (needed > cap) {
    std::string what = image + " resized to " + std::to_string(width) + "x" + std::to_string(height) + " needs " +
                       mib(needed) + " of image storage, more than the cap of " + mib(cap);
    // The error names the option that set the output size, if there was one; with neither option
    // the input is the cause, so it becomes an io_error.
    if (options.have_scale || options.have_size)
      throw usage_error((options.have_scale ? "--scale " + options.scale_text : "--size " + options.size_text) +
                        ": " + what);
    throw io_error("cannot read " + in_name + ": " + what);
  }
  OutputFile out(options.out);  // an unwritable output fails here, before the work

  PngOptions png;
  png.channels = channels;
  // Must agree with the rows the resizer hands out: one sample a pixel where settings.grey is set,
  // else four, whatever number of channels the file gets.
  png.samples = grey ? 1 : 4;
  // 16-bit samples' low bytes are mostly noise, which the higher levels
  // search for matches in vain: level 1 takes half the time for about 1 %
  // more bytes.
  png.compression = options.compression >= 0 ? options.compression : settings.depth == 16 ? 1 : 6;
  // By default, 8-bit flat colour and transparency compress at level 8:
  // a tenth smaller, in little more time.
  png.dense_compression = options.compression < 0 && settings.depth == 8 ? 8 : 0;
  png.threads = options.threads;
  png.icc = header.icc;
  png.density = scaled_density(header.density, turned, source_width, source_height, width, height);
  // Decodes, resizes and hands each output row to `sink` as it is made.
  auto resize = [&](const OutputFile::RowSink& sink) {
    // The sink has to be in place before the first store_rows(), because a streaming resizer
    // filters while rows are still arriving.
    resizer.set_output(sink);
    resizer.allocate();
    // Decoded rows go to the store in batches of up to 4 MiB, each split
    // over the threads.
    const size_t row_bytes = size_t(header.width) * (grey ? 1 : 4) * (header.depth / 8);
    // At 4000 RGBA pixels of 8 bits a row is 16000 bytes, so a batch is 4194304 / 16000 = 262
    // rows, less if the image or rows_per_store() is smaller. A row longer than 4 MiB divides to
    // 0, which the outer max raises to 1.
    const int batch = std::max(1, std::min({header.height, int((4 << 20) / std::max<size_t>(row_bytes, 1)),
                                            resizer.rows_per_store()}));
    reader.read(
        batch,
        [&](int first, int count, const void* samples, size_t stride) {
          // The samples belong to the reader and are overwritten by the next batch, so the resizer
          // must be finished with them when this returns.
          resizer.store_rows(first, count, static_cast<const uint8_t*>(samples), stride);
        },
        grey);
    // Follows the read, when every row has been stored; release_source() then comes before the
    // JPEG encoder starts, as that runs after this whole step.
    resizer.run();
    resizer.release_source();
  };
  if (jpeg_output(options)) {
    // The encoder takes the image whole.
    const size_t row = size_t(width) * resizer.output_format().bytes;
    std::vector<uint8_t> image(row * size_t(height));
    // Byte offset of the next row. The copy relies on rows arriving from the top, each exactly
    // once: the buffer holds exactly height of them.
    size_t at = 0;
    resize([&](const uint8_t* texels) {
      std::memcpy(&image[at], texels, row);
      at += row;
    });
    // A quality of 0 here means that the name of the output alone chose JPEG, so the default of 90
    // applies.
    out.write_jpeg(width, height, settings.depth, image.data(), row, png, options.quality ? options.quality : 90);
  } else {
    // Passes the resize step as the producer: decoding and filtering run inside write_png(), which
    // compresses rows as they come, so no full output image is gathered here. An exception from
    // the reader or resizer passes through it and leaves no file.
    out.write_png(width, height, settings.depth, png, resize);
  }
  // Read after both branches, because the resize step runs inside them.
  const double filter = resizer.filter_seconds();

  if (!options.quiet) {
    // Covers storing and filtering only, by the resizer's own timers, so the speed printed is not
    // that of the whole run.
    double seconds = resizer.store_seconds() + filter, mpixels = double(width) * height / 1e6;
    char split[64] = "filtered as the rows arrived";
    // When streaming, the two times are not told apart and the default text stays.
    if (!resizer.streams()) std::snprintf(split, sizeof split, "store %.4f s, filter %.4f s", resizer.store_seconds(), filter);
    // Goes to standard error because standard output may be carrying the image. The speed is
    // printed as 0 when the measured time is 0, to avoid dividing by it.
    std::fprintf(stderr,
                 "texelkit-resample: wrote %s: %dx%d -> %dx%d, %s, %s %s, %s alpha, %d channels, %d-bit, %d threads%s%s; "
                 "resize %.4f s (%s), %.2f Mpixels out (%.1f Mpixels/s)\n",
                 out.is_stdout() ? "standard output" : options.out.c_str(), header.width, header.height, width, height,
                 format->name, filter_name(options.filter), address_name(options.address),
                 options.premultiply ? "premultiplied" : "stored", png.channels, settings.depth, options.threads,
                 orientation != 1 ? ", turned by its orientation" : "", resizer.reduces() ? ", area reduction" : "",
                 seconds, split, mpixels, seconds > 0 ? mpixels / seconds : 0.0);
  }
  return kExitOk;
}

}  // namespace

// parse() is called inside the lambda so that its usage errors are thrown within run_tool(), like
// the errors of run().
int main(int argc, char** argv) {
  return tkimg::run_tool("texelkit-resample", [&] { return run(parse(argc, argv)); });
}
