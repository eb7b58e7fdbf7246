#include "imaging/png_io.h"

#include <png.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <stdexcept>
#include <thread>
#include <vector>

#include "imaging/failure.h"
#include "imaging/decoders.h"

namespace tkimg {
namespace {

std::string quoted(const std::string& path) { return path == "-" ? "standard input" : "'" + path + "'"; }

// libpng reports through these; the message is kept for the exception that
// follows the longjmp back into the function that called libpng.
struct PngErrors {
  char message[256] = "";
};

[[noreturn]] void png_failed(png_structp png, png_const_charp message) {
  auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
  std::snprintf(errors->message, sizeof errors->message, "%s", message);
  png_longjmp(png, 1);
}
void png_warned(png_structp, png_const_charp) {}

// libpng's reads, through the byte count and limit of the input.
void png_read_input(png_structp png, png_bytep data, size_t n) {
  auto* input = static_cast<ImageReader::Input*>(png_get_io_ptr(png));
  bool over = false;
  size_t got = input->read(data, n, &over);
  if (got == n) return;
  char reason[96];
  if (over) std::snprintf(reason, sizeof reason, "more than the %llu bytes an image of its size may take", input->limit);
  else std::snprintf(reason, sizeof reason, "truncated at byte %llu", input->consumed);
  png_error(png, reason);
}

// libpng's writes, with the system's reason for a failure ("No space left
// on device").
void png_write_output(png_structp png, png_bytep data, size_t n) {
  if (std::fwrite(data, 1, n, static_cast<FILE*>(png_get_io_ptr(png))) != n) png_error(png, std::strerror(errno));
}
void png_flush_output(png_structp) {}

// The temporary output file a signal must not leave behind.
char g_pending_temp[PATH_MAX];
struct sigaction g_previous_int, g_previous_term;

void remove_pending_and_reraise(int signal) {
  if (g_pending_temp[0]) unlink(g_pending_temp);
  std::signal(signal, SIG_DFL);
  raise(signal);
}

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

size_t ImageReader::Input::read(void* buffer, size_t n, bool* over) {
  *over = false;
  if (consumed + n > limit) {
    *over = true;
    n = consumed < limit ? size_t(limit - consumed) : 0;
  }
  size_t got = std::fread(buffer, 1, n, file);
  consumed += got;
  return got;
}

struct ImageReader::Png {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngErrors errors;
  bool interlaced = false;
  ~Png() { png_destroy_read_struct(&png, &info, nullptr); }
};

void ImageReader::fail(const std::string& reason) const {
  throw io_error("cannot read " + quoted(path_) + ": " + reason);
}

void ImageReader::check_pixels() {
  long long pixels = (long long)header_.width * header_.height;
  if (pixels > limits_.max_pixels)
    fail(std::string("a ") + std::to_string(header_.width) + "x" + std::to_string(header_.height) + " " +
         header_.kind + " image has " + std::to_string(pixels) + " pixels, more than the limit of " +
         std::to_string(limits_.max_pixels) + " (--max-pixels raises it)");
  if (header_.width < 1 || header_.height < 1) fail(std::string("corrupt ") + header_.kind + ": an empty image");
  // The encoded size of an image is bounded by its samples: what passes
  // that (with room for metadata) is no image of this size.
  unsigned long long samples = (unsigned long long)header_.width * header_.height * header_.channels *
                               (header_.depth / 8);
  input_.limit = input_.consumed + kMetadataBytes + 2 * samples + 16ull * header_.height;
}

ImageReader::ImageReader(const std::string& path, const ReadLimits& limits) : path_(path), limits_(limits) {
  if (path == "-") {
    input_.file = stdin;
  } else {
    input_.file = std::fopen(path.c_str(), "rb");
    if (!input_.file) throw io_error("cannot open " + quoted(path) + ": " + std::strerror(errno));
    close_file_ = true;
  }
  // Until the header is read: its metadata may take this much.
  input_.limit = kMetadataBytes;
  unsigned char signature[8] = {};
  bool over = false;
  size_t have = input_.read(signature, 8, &over);
  if (have == 8 && png_sig_cmp(signature, 0, 8) == 0) {
    open_png();
    return;
  }
  if (have >= 3 && signature[0] == 0xFF && signature[1] == 0xD8 && signature[2] == 0xFF) {
    jpeg_ = std::make_unique<Jpeg>(input_, signature, have);
    open_jpeg();
    return;
  }
  if (std::ferror(input_.file)) fail(std::strerror(errno));
  fail("not a PNG or JPEG file");
}

void ImageReader::open_png() {
  png_ = std::make_unique<Png>();
  Png& p = *png_;
  p.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &p.errors, png_failed, png_warned);
  if (p.png) p.info = png_create_info_struct(p.png);
  if (!p.png || !p.info) fail("out of memory");
  ImageHeader& h = header_;
  h.kind = "PNG";
  if (setjmp(png_jmpbuf(p.png)) == 0) {
    png_set_read_fn(p.png, &input_, png_read_input);
    png_set_sig_bytes(p.png, 8);
    // A damaged chunk of any kind is an error, not a warning.
    png_set_crc_action(p.png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    // The size limit is the caller's to set, with its own reason.
    png_set_user_limits(p.png, 0x7fffffff, 0x7fffffff);
    png_read_info(p.png, p.info);
    h.width = int(png_get_image_width(p.png, p.info));
    h.height = int(png_get_image_height(p.png, p.info));
    int type = png_get_color_type(p.png, p.info);
    bool transparency = png_get_valid(p.png, p.info, PNG_INFO_tRNS);
    h.channels = (type & PNG_COLOR_MASK_COLOR ? 3 : 1) + (type & PNG_COLOR_MASK_ALPHA || transparency ? 1 : 0);
    h.depth = png_get_bit_depth(p.png, p.info) == 16 ? 16 : 8;
    png_charp name;
    int compression;
    png_bytep profile;
    png_uint_32 length;
    if (png_get_iCCP(p.png, p.info, &name, &compression, &profile, &length))
      h.icc.assign(reinterpret_cast<char*>(profile), length);
    png_uint_32 x, y;
    int unit;
    if (png_get_pHYs(p.png, p.info, &x, &y, &unit)) h.density = {x, y, unit == PNG_RESOLUTION_METER};
    png_bytep exif;
    if (png_get_eXIf_1(p.png, p.info, &length, &exif)) h.orientation = exif_orientation(exif, length);
  } else {
    fail(std::string("corrupt PNG: ") + p.errors.message);
  }
  check_pixels();
}

ImageReader::~ImageReader() {
  png_.reset();
  jpeg_.reset();
  if (close_file_) std::fclose(input_.file);
}

void ImageReader::read(int batch, const Rows& rows, bool grey) {
  grey = grey && header_.channels == 1;
  batch = std::max(1, std::min(batch, header_.height));
  if (jpeg_) read_jpeg(batch, rows, grey);
  else read_png(batch, rows, grey);
}

namespace {

// A row of the file's samples (`channels` of them a pixel, 16-bit ones
// big-endian) in the reader's form: RGBA (grey repeated, an opaque alpha
// where the file has none) or, for `grey`, the one channel; host-order
// uint16_t at 16 bits. One loop a form, so that each runs on vectors.
template <class Sample>
void widen_row(const uint8_t* in, int channels, int width, bool grey, Sample* out) {
  constexpr Sample kOpaque = Sample(~Sample(0));
  auto at = [in](size_t i) {
    return sizeof(Sample) == 1 ? Sample(in[i]) : Sample(in[2 * i] << 8 | in[2 * i + 1]);
  };
  const size_t n = size_t(width);
  if (grey || channels == 4) {
    for (size_t i = 0; i < n * channels; ++i) out[i] = at(i);
    return;
  }
  switch (channels) {
    case 1:
      for (size_t x = 0; x < n; ++x) out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = at(x), out[4 * x + 3] = kOpaque;
      break;
    case 2:
      for (size_t x = 0; x < n; ++x)
        out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = at(2 * x), out[4 * x + 3] = at(2 * x + 1);
      break;
    default:
      for (size_t x = 0; x < n; ++x)
        out[4 * x] = at(3 * x), out[4 * x + 1] = at(3 * x + 1), out[4 * x + 2] = at(3 * x + 2),
                out[4 * x + 3] = kOpaque;
  }
}

}  // namespace

void ImageReader::read_png(int batch, const Rows& rows, bool grey) {
  const int width = header_.width, height = header_.height;
  Png& p = *png_;
  int channels = 0;
  if (setjmp(png_jmpbuf(p.png)) == 0) {
    // Palette, fewer than 8 bits and tRNS become 8-bit samples and alpha;
    // what else the file holds comes as stored and is widened here, in one
    // pass into the batch, rather than in libpng's passes over each row.
    png_set_expand(p.png);
    p.interlaced = png_set_interlace_handling(p.png) > 1;
    png_read_update_info(p.png, p.info);
    channels = png_get_channels(p.png, p.info);
  } else {
    fail(std::string("corrupt PNG: ") + p.errors.message);
  }
  const int bytes = header_.depth / 8;
  const size_t file_row = size_t(width) * channels * bytes;
  const size_t row_bytes = size_t(width) * (grey ? 1 : 4) * bytes;
  // 8-bit rows already in the reader's form go straight into the batch.
  const bool direct = bytes == 1 && (grey ? channels == 1 : channels == 4);
  // Interlaced images arrive in passes over the whole image; others a row at a time.
  std::vector<uint8_t> file_rows(p.interlaced ? file_row * height : direct ? 0 : file_row);
  std::vector<uint8_t> out(row_bytes * batch);
  auto widen = [&](const uint8_t* in, uint8_t* to) {
    if (bytes == 1) widen_row(in, channels, width, grey, to);
    else widen_row(in, channels, width, grey, reinterpret_cast<uint16_t*>(to));
  };
  bool failed = false;
  if (p.interlaced) {
    std::vector<png_bytep> pointers(height);
    for (int i = 0; i < height; ++i) pointers[i] = file_rows.data() + size_t(i) * file_row;
    if (setjmp(png_jmpbuf(p.png)) == 0) png_read_image(p.png, pointers.data());
    else failed = true;
  }
  // The rows callback runs between libpng calls, never inside one, so a
  // C++ exception from it does not cross libpng's frames.
  for (int first = 0; first < height && !failed; first += batch) {
    const int count = std::min(batch, height - first);
    for (int i = 0; i < count; ++i) {
      uint8_t* to = out.data() + size_t(i) * row_bytes;
      if (p.interlaced) {
        widen(file_rows.data() + size_t(first + i) * file_row, to);
        continue;
      }
      if (setjmp(png_jmpbuf(p.png)) == 0) {
        png_read_row(p.png, direct ? to : file_rows.data(), nullptr);
      } else {
        failed = true;
        break;
      }
      if (!direct) widen(file_rows.data(), to);
    }
    if (!failed) rows(first, count, out.data(), row_bytes);
  }
  if (!failed && setjmp(png_jmpbuf(p.png)) == 0) png_read_end(p.png, nullptr);
  else failed = true;
  if (failed) fail(std::string("corrupt PNG: ") + p.errors.message);
}

int exif_orientation(const uint8_t* data, size_t size) {
  if (size < 8) return 1;
  bool little = data[0] == 'I' && data[1] == 'I';
  if (!little && !(data[0] == 'M' && data[1] == 'M')) return 1;
  auto u16 = [&](size_t at) { return little ? data[at] | data[at + 1] << 8 : data[at] << 8 | data[at + 1]; };
  auto u32 = [&](size_t at) {
    return little ? uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16 : uint32_t(u16(at)) << 16 | uint32_t(u16(at + 2));
  };
  if (u16(2) != 42) return 1;
  uint32_t ifd = u32(4);
  if (ifd > size - 2) return 1;
  unsigned entries = u16(ifd);
  for (unsigned i = 0; i < entries; ++i) {
    size_t at = ifd + 2 + size_t(i) * 12;
    if (at + 12 > size) return 1;
    // Tag 0x0112, type SHORT, one value.
    if (u16(at) == 0x0112 && u16(at + 2) == 3 && u32(at + 4) == 1) {
      int value = u16(at + 8);
      return value >= 1 && value <= 8 ? value : 1;
    }
  }
  return 1;
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
  if (path == "-") {
    fd_ = 1;
    return;
  }
  auto fail = [&](const std::string& reason) { return io_error("cannot write '" + path + "': " + reason); };
  target_ = path;
  struct stat link;
  if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    // Through the link to its target, as cp writes.
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
      throw fail(errno == ENOENT ? "dangling symbolic link" : std::strerror(errno));
    target_ = resolved;
  }
  struct stat existing;
  bool exists = stat(target_.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode))
    throw fail(S_ISDIR(existing.st_mode) ? "is a directory" : "not a regular file");
  if (exists && access(target_.c_str(), W_OK) != 0) throw fail(std::strerror(errno));

  temp_ = directory_of(target_) + "/.texelkit-XXXXXX";
  if (temp_.size() >= sizeof g_pending_temp) throw fail("path too long");
  // SIGINT and SIGTERM wait while the file is made and its name handed to
  // the handler: one arriving in between would otherwise stop the process
  // with the file left behind.
  sigset_t stops, held;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, &held);
  fd_ = mkstemp(&temp_[0]);
  if (fd_ < 0) {
    int error = errno;
    pthread_sigmask(SIG_SETMASK, &held, nullptr);
    throw fail(std::strerror(error));
  }
  std::memcpy(g_pending_temp, temp_.c_str(), temp_.size() + 1);
  struct sigaction action {};
  action.sa_handler = remove_pending_and_reraise;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &g_previous_int);
  sigaction(SIGTERM, &action, &g_previous_term);
  pthread_sigmask(SIG_SETMASK, &held, nullptr);
  if (exists) {
    // Keep the target's mode (and, where permitted, its owner).
    if (fchown(fd_, existing.st_uid, existing.st_gid) != 0) { /* not permitted: keep ours */ }
    fchmod(fd_, existing.st_mode & 07777);
  } else {
    // mkstemp creates the file private; give it the mode a plain create would.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
  }
}

OutputFile::~OutputFile() {
  if (fd_ <= 1) return;
  close(fd_);
  unlink(temp_.c_str());
  sigaction(SIGINT, &g_previous_int, nullptr);
  sigaction(SIGTERM, &g_previous_term, nullptr);
  g_pending_temp[0] = 0;
}

namespace {

// The image data of a PNG, compressed in strips of rows on threads: each
// strip's rows are filtered (per row the filter whose output has the
// smallest sum of magnitudes, as libpng chooses) and deflated on their
// own, every strip but the last ending on a byte boundary (a sync flush),
// so that the strips joined are one deflate stream; the zlib checksum is
// combined from the strips'. The result is the zlib stream of the IDATs.
class StripEncoder {
 public:
  // The zlib stream: built from strips in a string, or one whole buffer.
  struct Deflated {
    std::string strips;
    std::unique_ptr<char, void (*)(void*)> whole{nullptr, std::free};
    size_t whole_size = 0;
    const char* data() const { return whole ? whole.get() : strips.data(); }
    size_t size() const { return whole ? whole_size : strips.size(); }
  };

  StripEncoder(int width, int height, int depth, const PngOptions& options, const uint8_t* first_row, size_t stride)
      : width_(width), height_(height), depth_(depth), channels_(options.channels), samples_(options.samples),
        first_row_(first_row), stride_(stride), level_(options.compression), reuse_(options.consume_rows),
        room_before_(options.room_before), row_bytes_(size_t(width) * channels_ * (depth / 8)) {}

  Deflated encode(int threads) {
    int strips = std::max(1, std::min(threads, height_ / 64));
    if (strips == 1 && level_ > 0) return whole(reuse_);
    Deflated result;
    std::string& stream = result.strips;
    std::vector<Strip> parts(strips);
    std::vector<std::thread> pool;
    for (int i = 0; i < strips; ++i) {
      int y0 = int((long long)height_ * i / strips), y1 = int((long long)height_ * (i + 1) / strips);
      if (i + 1 < strips) pool.emplace_back([&, i, y0, y1] { compress(parts[i], y0, y1, false); });
      else compress(parts[i], y0, y1, true);
    }
    for (std::thread& t : pool) t.join();
    // CMF: deflate with a 32 KiB window; FLG: the level class, and a check
    // making the pair a multiple of 31.
    unsigned cmf = 0x78, flevel = level_ < 2 ? 0 : level_ < 6 ? 1 : level_ == 6 ? 2 : 3;
    unsigned flg = flevel << 6;
    flg += 31 - (cmf * 256 + flg) % 31;
    stream += char(cmf);
    stream += char(flg);
    uLong adler = adler32(0, nullptr, 0);
    for (Strip& part : parts) {
      if (!part.error.empty()) throw std::runtime_error(part.error);
      stream += part.data;
      adler = adler32_combine(adler, part.adler, part.length);
    }
    for (int shift = 24; shift >= 0; shift -= 8) stream += char((adler >> shift) & 0xFF);
    return result;
  }

 private:
  struct Strip {
    std::string data;
    uLong adler = 0;
    z_off_t length = 0;
    std::string error;
  };

  // One thread: the filtered rows of the whole image deflated by
  // libdeflate, which takes a whole buffer (and so cannot make the strips
  // of several threads) and compresses some times faster than zlib at a
  // like size. With `reuse`, rows no longer than the source's go over the
  // source's own (each filtered row ends before the next source row
  // starts, and each source row is copied before its place is written);
  // longer rows start as far before the source as their excess over all
  // rows, within the room there, so that each again ends before the next
  // source row.
  Deflated whole(bool reuse) const {
    const size_t line = row_bytes_ + 1;
    const size_t before = line > stride_ ? (line - stride_) * size_t(height_) : 0;
    const bool in_place = reuse && before <= room_before_;
    std::unique_ptr<uint8_t, void (*)(void*)> raw(
        in_place ? nullptr : static_cast<uint8_t*>(std::malloc(line * height_)), std::free);
    uint8_t* filtered = in_place ? const_cast<uint8_t*>(first_row_) - before : raw.get();
    if (!filtered) throw std::runtime_error("out of memory");
    std::vector<uint8_t> above(row_bytes_, 0), row(row_bytes_);
    std::vector<uint8_t> candidates[5];
    for (auto& c : candidates) c.resize(line);
    for (int y = 0; y < height_; ++y) {
      file_row(y, row.data());
      uint8_t* best = nullptr;
      filter(row.data(), above.data(), candidates, best);
      std::memcpy(filtered + size_t(y) * line, best, line);
      row.swap(above);
    }
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level_);
    if (!compressor) throw std::runtime_error("out of memory");
    size_t bound = libdeflate_zlib_compress_bound(compressor, line * height_);
    std::unique_ptr<char, void (*)(void*)> out(static_cast<char*>(std::malloc(bound)), std::free);
    size_t size = out ? libdeflate_zlib_compress(compressor, filtered, line * height_, out.get(), bound) : 0;
    libdeflate_free_compressor(compressor);
    if (!size) throw std::runtime_error("out of memory");
    // The compressed bytes stay where they were written (a copy would hold
    // them twice at once).
    Deflated result;
    result.whole_size = size;
    char* shrunk = static_cast<char*>(std::realloc(out.get(), size));
    if (shrunk) out.release();
    result.whole.reset(shrunk ? shrunk : out.release());
    return result;
  }

  // The row in file order: the file's channels of the RGBA samples, 16-bit
  // samples big-endian.
  void file_row(int y, uint8_t* out) const {
    const uint8_t* row = first_row_ + size_t(y) * stride_;
    if (depth_ == 8 && channels_ == samples_) {
      std::memcpy(out, row, row_bytes_);
      return;
    }
    if (depth_ == 8) pick(row, out);
    else pick(reinterpret_cast<const uint16_t*>(row), out);
  }

  // Grey is the luma of R, G and B (ITU-R BT.601 weights, summing to 1 so
  // that equal channels give their own value).
  template <class Sample>
  void pick(const Sample* rgba, uint8_t* out) const {
    auto put = [&](unsigned v) {
      if (sizeof(Sample) == 2) *out++ = uint8_t(v >> 8);
      *out++ = uint8_t(v);
    };
    if (samples_ == 1) {
      for (int x = 0; x < width_; ++x, ++rgba) {
        for (int c = 0; c < (channels_ <= 2 ? 1 : 3); ++c) put(*rgba);
        if (channels_ == 2 || channels_ == 4) put(Sample(~Sample(0)));
      }
      return;
    }
    for (int x = 0; x < width_; ++x, rgba += 4) {
      if (channels_ <= 2) {
        put((299u * rgba[0] + 587u * rgba[1] + 114u * rgba[2] + 500u) / 1000u);
      } else {
        put(rgba[0]);
        put(rgba[1]);
        put(rgba[2]);
      }
      if (channels_ == 2 || channels_ == 4) put(rgba[3]);
    }
  }

  // Filters `row` against `above` (zeros above the first row) into out[0]
  // (the filter type) and out[1 ..].
  void filter(const uint8_t* row, const uint8_t* above, std::vector<uint8_t> candidates[5], uint8_t*& best) const {
    const size_t bpp = size_t(channels_) * (depth_ / 8), n = row_bytes_;
    unsigned long best_sum = ~0ul;
    for (int type = 0; type < 5; ++type) {
      uint8_t* out = candidates[type].data();
      out[0] = uint8_t(type);
      // Each type in a loop of its own, the bytes of a pixel's left
      // neighbours (zeros before the row) apart, so that the loops run on
      // vectors.
      auto each = [&](auto predicted) {
        for (size_t i = 0; i < bpp && i < n; ++i) out[i + 1] = uint8_t(row[i] - predicted(0, above[i], 0));
        for (size_t i = bpp; i < n; ++i) out[i + 1] = uint8_t(row[i] - predicted(row[i - bpp], above[i], above[i - bpp]));
      };
      switch (type) {
        case 0: each([](int, int, int) { return 0; }); break;
        case 1: each([](int a, int, int) { return a; }); break;
        case 2: each([](int, int b, int) { return b; }); break;
        case 3: each([](int a, int b, int) { return (a + b) / 2; }); break;
        default:
          each([](int a, int b, int c) {
            int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          });
      }
      // The sum of the bytes' magnitudes as signed values.
      unsigned sum = 0;
      for (size_t i = 1; i <= n; ++i) sum += out[i] < 128 ? out[i] : 256u - out[i];
      if (sum < best_sum) best_sum = sum, best = out;
    }
  }

  void compress(Strip& part, int y0, int y1, bool last) const {
    z_stream z{};
    if (deflateInit2(&z, level_, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
      part.error = "zlib: out of memory";
      return;
    }
    std::vector<uint8_t> above(row_bytes_, 0), row(row_bytes_);
    std::vector<uint8_t> candidates[5];
    for (auto& c : candidates) c.resize(row_bytes_ + 1);
    if (y0 > 0) file_row(y0 - 1, above.data());
    part.adler = adler32(0, nullptr, 0);
    char buffer[1 << 16];
    auto drain = [&](uint8_t* in, size_t size, int flush) {
      z.next_in = in;
      z.avail_in = uInt(size);
      do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        deflate(&z, flush);
        part.data.append(buffer, sizeof buffer - z.avail_out);
      } while (z.avail_out == 0 || z.avail_in > 0);
    };
    for (int y = y0; y < y1; ++y) {
      file_row(y, row.data());
      uint8_t* best = nullptr;
      filter(row.data(), above.data(), candidates, best);
      part.adler = adler32(part.adler, best, uInt(row_bytes_ + 1));
      part.length += z_off_t(row_bytes_ + 1);
      drain(best, row_bytes_ + 1, Z_NO_FLUSH);
      row.swap(above);
    }
    drain(nullptr, 0, last ? Z_FINISH : Z_SYNC_FLUSH);
    deflateEnd(&z);
  }

  int width_, height_, depth_, channels_, samples_;
  const uint8_t* first_row_;
  size_t stride_;
  int level_;
  bool reuse_;
  size_t room_before_;
  size_t row_bytes_;
};

// Whether an ICC profile describes the colour class of `channels`: its
// colour space field (bytes 16 to 19) is "GRAY" for grey, "RGB " for colour.
bool profile_fits(const std::string& icc, int channels) {
  return icc.size() >= 128 && icc.compare(16, 4, channels <= 2 ? "GRAY" : "RGB ") == 0;
}

// Writes the PNG to `file` through libpng: the signature and IHDR, the
// metadata, the image data in IDAT chunks, IEND. Returns an empty string or
// the reason of the failure.
std::string encode_png(FILE* file, int width, int height, int depth, const uint8_t* first_row, size_t stride,
                       const PngOptions& options) {
  StripEncoder::Deflated data;
  try {
    data = StripEncoder(width, height, depth, options, first_row, stride).encode(options.threads);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  PngErrors errors;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, png_failed, png_warned);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    return "out of memory";
  }
  static const int kTypes[5] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                PNG_COLOR_TYPE_RGBA};
  std::string reason;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_write_fn(png, file, png_write_output, png_flush_output);
    // A profile libpng finds unfit is left out with a warning, not a failure.
    png_set_benign_errors(png, 1);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, kTypes[options.channels],
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (profile_fits(options.icc, options.channels))
      png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE,
                   reinterpret_cast<png_const_bytep>(options.icc.data()), png_uint_32(options.icc.size()));
    if (options.density.x && options.density.y)
      png_set_pHYs(png, info, options.density.x, options.density.y,
                   options.density.per_metre ? PNG_RESOLUTION_METER : PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    constexpr size_t kChunk = 1 << 20;
    static const png_byte kIdat[5] = "IDAT", kIend[5] = "IEND";
    for (size_t at = 0; at < data.size(); at += kChunk)
      png_write_chunk(png, kIdat, reinterpret_cast<png_const_bytep>(data.data()) + at,
                      std::min(kChunk, data.size() - at));
    png_write_chunk(png, kIend, nullptr, 0);
  } else {
    reason = errors.message;
  }
  png_destroy_write_struct(&png, &info);
  return reason;
}

}  // namespace

void OutputFile::write_png(int width, int height, int depth, const uint8_t* first_row, size_t stride,
                           const PngOptions& options) {
  commit([&](FILE* file) { return encode_png(file, width, height, depth, first_row, stride, options); });
}

void OutputFile::commit(const std::function<std::string(FILE*)>& encode) {
  FILE* file = fdopen(dup(fd_), "wb");
  std::string reason = file ? "" : std::strerror(errno);
  if (file) {
    reason = encode(file);
    if (reason.empty() && std::fflush(file) != 0) reason = std::strerror(errno);
    if (reason.empty() && !is_stdout() && fsync(fileno(file)) != 0) reason = std::strerror(errno);
    if (std::fclose(file) != 0 && reason.empty()) reason = std::strerror(errno);
  }
  if (reason.empty() && !is_stdout() && std::rename(temp_.c_str(), target_.c_str()) != 0)
    reason = std::strerror(errno);
  if (!reason.empty()) throw io_error("cannot write " + (is_stdout() ? std::string("standard output") : "'" + path_ + "'") + ": " + reason);
  if (!is_stdout()) {
    // In place: nothing left for the destructor or a signal to remove.
    g_pending_temp[0] = 0;
    close(fd_);
    fd_ = -1;
    sigaction(SIGINT, &g_previous_int, nullptr);
    sigaction(SIGTERM, &g_previous_term, nullptr);
  }
}

}  // namespace tkimg
