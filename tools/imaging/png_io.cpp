#include "imaging/png_io.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <stdexcept>
#include <thread>
#include <vector>

#include "imaging/failure.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>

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

std::string read_all(FILE* file) {
  std::string bytes;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  return bytes;
}

}  // namespace

struct ImageReader::Png {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngErrors errors;
  bool interlaced = false;
  ~Png() { png_destroy_read_struct(&png, &info, nullptr); }
};

ImageReader::ImageReader(const std::string& path) : path_(path) {
  if (path == "-") {
    file_ = stdin;
  } else {
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) throw io_error("cannot open " + quoted(path) + ": " + std::strerror(errno));
    close_file_ = true;
  }
  unsigned char signature[8] = {};
  size_t have = std::fread(signature, 1, 8, file_);
  if (have == 8 && png_sig_cmp(signature, 0, 8) == 0) {
    png_ = std::make_unique<Png>();
    Png& p = *png_;
    p.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &p.errors, png_failed, png_warned);
    if (p.png) p.info = png_create_info_struct(p.png);
    if (!p.png || !p.info) throw io_error("cannot read " + quoted(path) + ": out of memory");
    int width = 0, height = 0, depth = 8;
    bool interlaced = false;
    if (setjmp(png_jmpbuf(p.png)) == 0) {
      png_init_io(p.png, file_);
      png_set_sig_bytes(p.png, 8);
      // A damaged chunk of any kind is an error, not a warning.
      png_set_crc_action(p.png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
      // The size limit is the caller's to set, with its own reason.
      png_set_user_limits(p.png, 0x7fffffff, 0x7fffffff);
      png_read_info(p.png, p.info);
      png_set_expand(p.png);
      png_set_gray_to_rgb(p.png);
      if (png_get_bit_depth(p.png, p.info) == 16) png_set_swap(p.png);
      png_set_add_alpha(p.png, 0xFFFF, PNG_FILLER_AFTER);  // an opaque alpha where the file has none
      interlaced = png_set_interlace_handling(p.png) > 1;
      png_read_update_info(p.png, p.info);
      width = int(png_get_image_width(p.png, p.info));
      height = int(png_get_image_height(p.png, p.info));
      depth = png_get_bit_depth(p.png, p.info);
    } else {
      throw io_error("cannot read " + quoted(path) + ": corrupt PNG: " + p.errors.message);
    }
    p.interlaced = interlaced;
    header_ = {width, height, depth, "PNG"};
    return;
  }
  if (have >= 3 && signature[0] == 0xFF && signature[1] == 0xD8 && signature[2] == 0xFF) {
    jpeg_.assign(reinterpret_cast<char*>(signature), have);
    jpeg_ += read_all(file_);
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(jpeg_.data()), int(jpeg_.size()), &width, &height,
                               &channels))
      throw io_error("cannot read " + quoted(path) + ": corrupt JPEG: " + stbi_failure_reason());
    header_ = {width, height, 8, "JPEG"};
    return;
  }
  if (std::ferror(file_)) throw io_error("cannot read " + quoted(path) + ": " + std::strerror(errno));
  throw io_error("cannot read " + quoted(path) + ": not a PNG or JPEG file");
}

ImageReader::~ImageReader() {
  png_.reset();
  if (close_file_) std::fclose(file_);
}

void ImageReader::read(const std::function<void(int y, const void* samples)>& row) {
  const int width = header_.width, height = header_.height;
  if (!png_) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(jpeg_.data()), int(jpeg_.size()), &w,
                                            &h, &channels, 4);
    if (!pixels) throw io_error("cannot read " + quoted(path_) + ": corrupt JPEG: " + stbi_failure_reason());
    std::string().swap(jpeg_);
    try {
      for (int y = 0; y < height; ++y) row(y, pixels + size_t(y) * width * 4);
    } catch (...) {
      stbi_image_free(pixels);
      throw;
    }
    stbi_image_free(pixels);
    return;
  }
  Png& p = *png_;
  const size_t row_bytes = size_t(width) * 4 * (header_.depth / 8);
  // Interlaced images arrive in passes over the whole image; others a row at a time.
  std::vector<uint8_t> buffer(p.interlaced ? row_bytes * height : row_bytes);
  std::vector<png_bytep> rows(p.interlaced ? height : 1);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = buffer.data() + i * row_bytes;
  // The row callback runs between libpng calls, never inside one, so a
  // C++ exception from it does not cross libpng's frames.
  int y = 0;
  bool failed = false;
  while (y < height && !failed) {
    if (setjmp(png_jmpbuf(p.png)) == 0) {
      if (p.interlaced) {
        png_read_image(p.png, rows.data());
        y = height;
      } else {
        png_read_row(p.png, rows[0], nullptr);
      }
    } else {
      failed = true;
      break;
    }
    if (!p.interlaced) row(y++, rows[0]);
  }
  if (!failed && setjmp(png_jmpbuf(p.png)) == 0) png_read_end(p.png, nullptr);
  else failed = true;
  if (failed) throw io_error("cannot read " + quoted(path_) + ": corrupt PNG: " + p.errors.message);
  if (p.interlaced)
    for (int i = 0; i < height; ++i) row(i, rows[i]);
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
  fd_ = mkstemp(&temp_[0]);
  if (fd_ < 0) throw fail(std::strerror(errno));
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
  std::memcpy(g_pending_temp, temp_.c_str(), temp_.size() + 1);
  struct sigaction action {};
  action.sa_handler = remove_pending_and_reraise;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &g_previous_int);
  sigaction(SIGTERM, &action, &g_previous_term);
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
  StripEncoder(int width, int height, int depth, const uint8_t* first_row, size_t stride, int level)
      : height_(height), depth_(depth), first_row_(first_row), stride_(stride), level_(level),
        row_bytes_(size_t(width) * 4 * (depth / 8)) {}

  std::string encode(int threads) {
    int strips = std::max(1, std::min(threads, height_ / 64));
    std::vector<Strip> parts(strips);
    std::vector<std::thread> pool;
    for (int i = 0; i < strips; ++i) {
      int y0 = int((long long)height_ * i / strips), y1 = int((long long)height_ * (i + 1) / strips);
      if (i + 1 < strips) pool.emplace_back([&, i, y0, y1] { compress(parts[i], y0, y1, false); });
      else compress(parts[i], y0, y1, true);
    }
    for (std::thread& t : pool) t.join();
    std::string stream;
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
    return stream;
  }

 private:
  struct Strip {
    std::string data;
    uLong adler = 0;
    z_off_t length = 0;
    std::string error;
  };

  // The row in file order: 16-bit samples big-endian.
  void file_row(int y, uint8_t* out) const {
    const uint8_t* row = first_row_ + size_t(y) * stride_;
    if (depth_ == 8) {
      std::memcpy(out, row, row_bytes_);
      return;
    }
    for (size_t i = 0; i < row_bytes_; i += 2) out[i] = row[i + 1], out[i + 1] = row[i];
  }

  // Filters `row` against `above` (zeros above the first row) into out[0]
  // (the filter type) and out[1 ..].
  void filter(const uint8_t* row, const uint8_t* above, std::vector<uint8_t> candidates[5], uint8_t*& best) const {
    const size_t bpp = 4 * (depth_ / 8), n = row_bytes_;
    unsigned long best_sum = ~0ul;
    for (int type = 0; type < 5; ++type) {
      uint8_t* out = candidates[type].data();
      out[0] = uint8_t(type);
      unsigned long sum = 0;
      for (size_t i = 0; i < n; ++i) {
        int a = i >= bpp ? row[i - bpp] : 0, b = above[i], c = i >= bpp ? above[i - bpp] : 0, predicted = 0;
        if (type == 1) predicted = a;
        else if (type == 2) predicted = b;
        else if (type == 3) predicted = (a + b) / 2;
        else if (type == 4) {
          int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        }
        uint8_t v = uint8_t(row[i] - predicted);
        out[i + 1] = v;
        sum += v < 128 ? v : 256 - v;
      }
      if (sum < best_sum) best_sum = sum, best = out;
    }
  }

  void compress(Strip& part, int y0, int y1, bool last) const {
    z_stream z{};
    if (deflateInit2(&z, level_, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK) {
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

  int height_, depth_;
  const uint8_t* first_row_;
  size_t stride_;
  int level_;
  size_t row_bytes_;
};

// Writes the PNG to `file` through libpng: the signature and IHDR, the
// image data in IDAT chunks, IEND. Returns an empty string or the reason
// of the failure.
std::string encode_png(FILE* file, int width, int height, int depth, const uint8_t* first_row, size_t stride,
                       int compression, int threads) {
  std::string data;
  try {
    data = StripEncoder(width, height, depth, first_row, stride, compression).encode(threads);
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
  std::string reason;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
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
                           int compression, int threads) {
  FILE* file = fdopen(dup(fd_), "wb");
  std::string reason = file ? "" : std::strerror(errno);
  if (file) {
    reason = encode_png(file, width, height, depth, first_row, stride, compression, threads);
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
