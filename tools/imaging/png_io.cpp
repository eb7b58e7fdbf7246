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
#include <initializer_list>
#include <memory>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <stdexcept>
#include <thread>
#include <utility>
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

// A failure to write the output, with its reason ("No space left on device").
struct WriteFailure {
  std::string reason;
};

using Bytes = std::pair<const uint8_t*, size_t>;

// One chunk: its length, its type, the parts' bytes joined and the CRC of
// type and data.
void write_chunk(FILE* file, const char* type, std::initializer_list<Bytes> parts) {
  size_t length = 0;
  for (const Bytes& part : parts) length += part.second;
  uint8_t head[8] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length),
                     uint8_t(type[0]),      uint8_t(type[1]),      uint8_t(type[2]),     uint8_t(type[3])};
  uint32_t crc = libdeflate_crc32(0, head + 4, 4);
  for (const Bytes& part : parts) crc = libdeflate_crc32(crc, part.first, part.second);
  const uint8_t tail[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
  bool written = std::fwrite(head, 1, 8, file) == 8;
  for (const Bytes& part : parts)
    written = written && (!part.second || std::fwrite(part.first, 1, part.second, file) == part.second);
  if (!written || std::fwrite(tail, 1, 4, file) != 4) throw WriteFailure{std::strerror(errno)};
}

// The blocks of a raw deflate stream walked without inflating it: each
// block's header read, and a Huffman block's codes decoded (through a table
// of every prefix as long as the longest code) and skipped with their extra bits, no output
// made. Finds the last block's header and the bit where that block ends.
class BlockWalker {
 public:
  BlockWalker(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // False for a stream that is damaged or not whole.
  bool walk(unsigned long long& last_header, unsigned long long& end) {
    for (;;) {
      last_header = position();
      const unsigned final = take(1), type = take(2);
      if (type == 0) {
        // Stored: to the byte, then LEN, its complement and LEN bytes.
        const size_t at = size_t((position() + 7) / 8);
        if (at + 4 > size_) return false;
        const unsigned length = data_[at] | data_[at + 1] << 8, check = data_[at + 2] | data_[at + 3] << 8;
        if ((length ^ 0xFFFF) != check || at + 4 + length > size_) return false;
        seek(at + 4 + length);
      } else if (type == 1) {
        if (!fixed_) build_fixed();
        if (!skip_codes(fixed_lengths_, fixed_distances_)) return false;
      } else if (type == 2) {
        if (!read_tables() || !skip_codes(lengths_, distances_)) return false;
      } else {
        return false;
      }
      if (overrun()) return false;
      if (final) {
        end = position();
        return (end + 7) / 8 == size_;
      }
    }
  }

 private:
  static constexpr int kBits = 15;
  // symbol | length << 9, by the next bits, as many as the longest code.
  struct Table {
    std::vector<uint16_t> entries;
    uint64_t mask = 0;
  };

  unsigned long long position() const { return (unsigned long long)at_ * 8 - count_; }
  bool overrun() const { return position() > (unsigned long long)size_ * 8; }
  void seek(size_t byte) {
    at_ = byte;
    bits_ = 0;
    count_ = 0;
  }
  void refill() {
    if (at_ + 8 <= size_) {
      // Eight bytes at once; the bits above the count are those bytes'
      // own, so that the next load's agree with them.
      uint64_t word;
      std::memcpy(&word, data_ + at_, 8);
      bits_ |= word << count_;
      at_ += (63 - count_) >> 3;
      count_ |= 56;
      return;
    }
    while (count_ <= 56) {
      // Zeros past the end; overrun() tells.
      bits_ |= uint64_t(at_ < size_ ? data_[at_] : 0) << count_;
      ++at_;
      count_ += 8;
    }
  }
  unsigned take(unsigned n) {
    if (count_ < n) refill();
    unsigned v = unsigned(bits_ & ((uint64_t(1) << n) - 1));
    bits_ >>= n;
    count_ -= n;
    return v;
  }
  // The next symbol of `table`, or -1 for a code it does not hold.
  int decode(const Table& table) {
    if (count_ < unsigned(kBits)) refill();
    const uint16_t entry = table.entries[bits_ & table.mask];
    const unsigned length = entry >> 9;
    if (!length) return -1;
    bits_ >>= length;
    count_ -= length;
    return entry & 0x1FF;
  }

  // The canonical code of `lengths` (0: no code) as a table; false for
  // lengths that give more codes than there is room for.
  static bool build(const uint8_t* lengths, int n, Table& table) {
    int counts[kBits + 1] = {}, next[kBits + 1] = {}, longest = 1;
    for (int i = 0; i < n; ++i) ++counts[lengths[i]], longest = std::max<int>(longest, lengths[i]);
    counts[0] = 0;
    int room = 1;
    for (int l = 1; l <= kBits; ++l) {
      room = room * 2 - counts[l];
      if (room < 0) return false;
      next[l] = l == 1 ? 0 : (next[l - 1] + counts[l - 1]) << 1;
    }
    // The longest code's bits index the table (small codes, small tables).
    table.entries.assign(size_t(1) << longest, 0);
    table.mask = (uint64_t(1) << longest) - 1;
    for (int symbol = 0; symbol < n; ++symbol) {
      const int l = lengths[symbol];
      if (!l) continue;
      unsigned code = unsigned(next[l]++), reversed = 0;
      for (int b = 0; b < l; ++b) reversed |= ((code >> b) & 1u) << (l - 1 - b);
      for (unsigned i = reversed; i < (1u << longest); i += 1u << l) table.entries[i] = uint16_t(symbol | l << 9);
    }
    return true;
  }
  void build_fixed() {
    uint8_t lengths[288], distances[32];
    for (int i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    std::fill(distances, distances + 32, 5);
    build(lengths, 288, fixed_lengths_);
    build(distances, 32, fixed_distances_);
    fixed_ = true;
  }
  bool read_tables() {
    static const uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    const int lengths = int(take(5)) + 257, distances = int(take(5)) + 1, code_lengths = int(take(4)) + 4;
    uint8_t code[19] = {}, all[288 + 32] = {};
    for (int i = 0; i < code_lengths; ++i) code[kOrder[i]] = uint8_t(take(3));
    Table code_table;
    if (lengths > 286 || distances > 30 || !build(code, 19, code_table)) return false;
    for (int i = 0; i < lengths + distances;) {
      const int symbol = decode(code_table);
      if (symbol < 0) return false;
      if (symbol < 16) {
        all[i++] = uint8_t(symbol);
        continue;
      }
      if (symbol == 16 && i == 0) return false;
      const uint8_t value = symbol == 16 ? all[i - 1] : 0;
      const int repeat = symbol == 16 ? 3 + int(take(2)) : symbol == 17 ? 3 + int(take(3)) : 11 + int(take(7));
      if (i + repeat > lengths + distances) return false;
      std::fill(all + i, all + i + repeat, value);
      i += repeat;
    }
    return build(all, lengths, lengths_) && build(all + lengths, distances, distances_);
  }
  // The codes of one block up to its end code: in a loop of its own on a
  // 32-bit buffer in locals (the hot loop of the walk).
  bool skip_codes(const Table& lengths, const Table& distances) {
    static const uint8_t kLengthBits[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    const uint8_t* const data = data_;
    const size_t size = size_;
    const unsigned long long start = position();
    size_t at = size_t(start / 8);
    uint32_t bits = 0;
    unsigned count = 0;
    auto refill = [&] {
      if (at + 4 <= size) {
        uint32_t word;
        std::memcpy(&word, data + at, 4);
        bits |= word << count;
        at += (31 - count) >> 3;
        count |= 24;
        return;
      }
      while (count <= 24) {
        bits |= uint32_t(at < size ? data[at] : 0) << count;
        ++at;
        count += 8;
      }
    };
    auto drop = [&](unsigned n) {
      if (count < n) refill();
      bits >>= n;
      count -= n;
    };
    drop(unsigned(start % 8));
    const uint16_t *lit = lengths.entries.data(), *dist = distances.entries.data();
    const uint32_t lit_mask = uint32_t(lengths.mask), dist_mask = uint32_t(distances.mask);
    bool ok = true;
    for (;;) {
      if (count < 15) refill();
      const unsigned entry = lit[bits & lit_mask], length = entry >> 9, symbol = entry & 0x1FF;
      bits >>= length;
      count -= length;
      if (symbol < 256 && length) continue;
      if (symbol == 256 && length) break;
      if (!length || symbol > 285 || at > size + 16) {
        ok = false;  // no such code, or far past the end: damaged
        break;
      }
      drop(kLengthBits[symbol - 257]);
      if (count < 15) refill();
      const unsigned d = dist[bits & dist_mask], d_length = d >> 9, distance = d & 0x1FF;
      if (!d_length || distance > 29) {
        ok = false;
        break;
      }
      bits >>= d_length;
      count -= d_length;
      drop(distance < 4 ? 0 : distance / 2 - 1);
    }
    // Back to the class's buffer at the bit reached.
    const unsigned long long end = (unsigned long long)at * 8 - count;
    seek(size_t(end / 8));
    take(unsigned(end % 8));
    return ok;
  }

  const uint8_t* data_;
  size_t size_, at_ = 0;
  uint64_t bits_ = 0;
  unsigned count_ = 0;
  bool fixed_ = false;
  Table fixed_lengths_, fixed_distances_, lengths_, distances_;
};

// Clears the final flag of the last block of a whole raw deflate stream and
// ends the stream on a byte boundary with an empty stored block (what a
// sync flush writes), so that another stream may follow it as one.
// `data` has room for 5 more bytes; returns false for a stream that is not
// whole.
bool make_joinable(uint8_t* data, size_t& size) {
  unsigned long long last_header = 0, end = 0;
  if (!BlockWalker(data, size).walk(last_header, end) || !(data[last_header / 8] >> (last_header % 8) & 1))
    return false;
  const unsigned spare = unsigned(size * 8 - end);  // bits after the last block in its last byte
  data[last_header / 8] &= uint8_t(~(1u << (last_header % 8)));
  // The stored block's header (three zero bits) and the padding to the byte.
  data[size - 1] &= uint8_t((1u << (8 - spare)) - 1);
  if (spare < 3) data[size++] = 0;
  for (uint8_t b : {0x00, 0x00, 0xFF, 0xFF}) data[size++] = b;
  return true;
}

// The image data of a PNG as its rows arrive, in strips of rows: each
// strip's rows filtered (per row the filter whose output has the smallest
// sum of magnitudes, as libpng chooses) and deflated whole by libdeflate,
// which compresses some times faster than zlib at a like size; the strips
// of a batch, one a thread, at once. Every strip's stream but the image's
// last is made joinable (make_joinable), so that the strips written one
// after the other are one deflate stream; the zlib checksum runs over them
// in order. Only a batch of strips' rows and their compressed bytes are
// held, never the image.
class RowEncoder {
 public:
  RowEncoder(FILE* file, int width, int height, int depth, const PngOptions& options)
      : file_(file), width_(width), height_(height), depth_(depth), channels_(options.channels),
        samples_(options.samples), level_(options.compression), dense_level_(options.dense_compression),
        level_for_next_(dense_level_ ? -1 : level_), row_bytes_(size_t(width) * channels_ * (depth / 8)) {
    // Strips of about 2 MiB: far longer than the 32 KiB a deflate stream
    // looks back, so that starting each afresh costs little.
    strip_rows_ = int(std::max<size_t>(1, std::min<size_t>(height, (2u << 20) / (row_bytes_ + 1))));
    const int strips = std::max(1, std::min(options.threads, (height + strip_rows_ - 1) / strip_rows_));
    batch_rows_ = std::min(height, strip_rows_ * strips);
    raw_.reset(static_cast<uint8_t*>(std::malloc(row_bytes_ * (size_t(batch_rows_) + 1))));
    if (!raw_) throw WriteFailure{"out of memory"};
    std::memset(raw_.get(), 0, row_bytes_);  // zeros above the first row
    strips_.resize(size_t(strips));
    // Small images at the dense level from the start: there it takes
    // milliseconds. The smallest (an icon's size) at a higher level still:
    // some percent smaller again for about a millisecond.
    const size_t data = (row_bytes_ + 1) * size_t(height);
    if (dense_level_ && data <= kTiny) dense_level_ = kTinyLevel;
    if (dense_level_ && data <= kSmall) level_for_next_ = dense_level_;
  }

  // The next row, as OutputFile::write_png describes it.
  void put(const uint8_t* samples) {
    file_row(samples, raw_.get() + row_bytes_ * size_t(1 + pending_));
    ++pending_;
    ++rows_;
    if (pending_ == batch_rows_ || rows_ == height_) flush();
  }

  // The data's end: the checksum and IEND.
  void finish() {
    const uint8_t check[4] = {uint8_t(adler_ >> 24), uint8_t(adler_ >> 16), uint8_t(adler_ >> 8), uint8_t(adler_)};
    write_chunk(file_, "IDAT", {{check, 4}});
    write_chunk(file_, "IEND", {});
  }

 private:
  struct Strip {
    const uint8_t* rows = nullptr;  // the file rows, the one above first
    int count = 0;
    bool last = false;
    std::unique_ptr<uint8_t, void (*)(void*)> filtered{nullptr, std::free}, deflated{nullptr, std::free};
    size_t filtered_capacity = 0, size = 0;
    int level = 0;  // the level to compress at; -1: level_, then the dense level if dense
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor{
        nullptr, libdeflate_free_compressor}, dense{nullptr, libdeflate_free_compressor};
    std::string error;
  };

  // Filters and compresses the pending rows in strips, writes them and
  // keeps the last row for the next batch's first row to be filtered against.
  void flush() {
    const int used = (pending_ + strip_rows_ - 1) / strip_rows_;
    std::vector<std::thread> pool;
    for (int i = 0; i < used; ++i) {
      Strip& strip = strips_[size_t(i)];
      strip.rows = raw_.get() + row_bytes_ * size_t(i) * strip_rows_;
      strip.count = std::min(strip_rows_, pending_ - i * strip_rows_);
      strip.last = rows_ == height_ && i + 1 == used;
      strip.level = level_for_next_;
      if (i + 1 < used) pool.emplace_back([this, &strip] { compress(strip); });
      else compress(strip);
    }
    for (std::thread& t : pool) t.join();
    size_t in = 0, out = 0;
    for (int i = 0; i < used; ++i) {
      Strip& strip = strips_[size_t(i)];
      if (!strip.error.empty()) throw WriteFailure{strip.error};
      in += (row_bytes_ + 1) * size_t(strip.count);
      out += strip.size;
      adler_ = libdeflate_adler32(adler_, strip.filtered.get(), (row_bytes_ + 1) * size_t(strip.count));
      if (!started_) {
        // CMF: deflate with a 32 KiB window; FLG: the level class, and a
        // check making the pair a multiple of 31.
        unsigned cmf = 0x78, flevel = level_ < 2 ? 0 : level_ < 6 ? 1 : level_ == 6 ? 2 : 3;
        unsigned flg = flevel << 6;
        flg += 31 - (cmf * 256 + flg) % 31;
        const uint8_t header[2] = {uint8_t(cmf), uint8_t(flg)};
        write_chunk(file_, "IDAT", {{header, 2}, {strip.deflated.get(), strip.size}});
        started_ = true;
      } else {
        write_chunk(file_, "IDAT", {{strip.deflated.get(), strip.size}});
      }
    }
    std::memcpy(raw_.get(), raw_.get() + row_bytes_ * size_t(pending_), row_bytes_);
    pending_ = 0;
    if (dense_level_) level_for_next_ = in >= kDense * out ? dense_level_ : level_;
  }

  void compress(Strip& strip) const {
    const size_t line = row_bytes_ + 1, n = line * size_t(strip.count);
    if (!strip.compressor) strip.compressor.reset(libdeflate_alloc_compressor(level_));
    if (dense_level_ && !strip.dense) strip.dense.reset(libdeflate_alloc_compressor(dense_level_));
    if (!strip.compressor || (dense_level_ && !strip.dense)) {
      strip.error = "out of memory";
      return;
    }
    // Room for a whole strip, allocated once and reused.
    const size_t bound = libdeflate_deflate_compress_bound(strip.compressor.get(), line * size_t(strip_rows_)) + 5;
    if (strip.filtered_capacity < line * size_t(strip_rows_)) {
      strip.filtered.reset(static_cast<uint8_t*>(std::malloc(line * size_t(strip_rows_))));
      strip.deflated.reset(static_cast<uint8_t*>(std::malloc(bound)));
      strip.filtered_capacity = strip.filtered && strip.deflated ? line * size_t(strip_rows_) : 0;
    }
    if (!strip.filtered_capacity) {
      strip.error = "out of memory";
      return;
    }
    std::vector<uint8_t> candidates[5];
    for (auto& c : candidates) c.resize(line);
    for (int y = 0; y < strip.count; ++y) {
      uint8_t* best = nullptr;
      filter(strip.rows + row_bytes_ * size_t(y + 1), strip.rows + row_bytes_ * size_t(y), candidates, best);
      std::memcpy(strip.filtered.get() + line * size_t(y), best, line);
    }
    auto deflate = [&](libdeflate_compressor* compressor) {
      return libdeflate_deflate_compress(compressor, strip.filtered.get(), n, strip.deflated.get(), bound - 5);
    };
    strip.size = deflate(dense_level_ && strip.level == dense_level_ ? strip.dense.get() : strip.compressor.get());
    // Not known yet: at the higher level if the data proves dense.
    if (strip.level < 0 && strip.size && n >= kDense * strip.size) strip.size = deflate(strip.dense.get());
    if (!strip.size) strip.error = "deflate: no room for the compressed strip";
    else if (!strip.last && !make_joinable(strip.deflated.get(), strip.size))
      strip.error = "deflate: a strip's stream could not be joined";
  }

  // The row in file order: the file's channels of the RGBA samples, 16-bit
  // samples big-endian. A pixel of alpha 0 has colour 0: its colour carries
  // nothing, and one value compresses best.
  void file_row(const uint8_t* row, uint8_t* out) const {
    if (depth_ == 8 && channels_ == 4 && samples_ == 4) {
      for (int x = 0; x < width_; ++x, row += 4, out += 4) {
        uint32_t pixel;
        std::memcpy(&pixel, row, 4);
        if (row[3] == 0) pixel = 0;
        std::memcpy(out, &pixel, 4);
      }
      return;
    }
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
    const bool alpha = channels_ == 2 || channels_ == 4;
    for (int x = 0; x < width_; ++x, rgba += 4) {
      const bool clear = alpha && rgba[3] == 0;
      if (channels_ <= 2) {
        put(clear ? 0 : (299u * rgba[0] + 587u * rgba[1] + 114u * rgba[2] + 500u) / 1000u);
      } else {
        put(clear ? 0 : rgba[0]);
        put(clear ? 0 : rgba[1]);
        put(clear ? 0 : rgba[2]);
      }
      if (alpha) put(rgba[3]);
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

  FILE* file_;
  // Data compressing this many times over or more is dense: a higher level
  // costs little there (most of the input is long matches of flat colour or
  // transparency) and saves a tenth or more of the output. Smooth photographs
  // magnified compress 9 to 13 times over, and there the higher level takes
  // more than twice as long for a few percent.
  static constexpr size_t kDense = 14;
  static constexpr size_t kSmall = 128u << 10;  // bytes of image data
  static constexpr size_t kTiny = 32u << 10;
  static constexpr int kTinyLevel = 10;
  int width_, height_, depth_, channels_, samples_, level_;
  int dense_level_;     // 0: none
  int level_for_next_;  // -1: level_, then dense_level_ if dense
  size_t row_bytes_;
  int strip_rows_ = 1, batch_rows_ = 1;
  std::unique_ptr<uint8_t, void (*)(void*)> raw_{nullptr, std::free};  // the row above, then the pending rows
  std::vector<Strip> strips_;
  int pending_ = 0, rows_ = 0;
  bool started_ = false;
  uint32_t adler_ = 1;
};

// Whether an ICC profile describes the colour class of `channels`: its
// colour space field (bytes 16 to 19) is "GRAY" for grey, "RGB " for colour.
bool profile_fits(const std::string& icc, int channels) {
  return icc.size() >= 128 && icc.compare(16, 4, channels <= 2 ? "GRAY" : "RGB ") == 0;
}

// The signature, IHDR and the metadata through libpng. Returns an empty
// string or the reason of the failure.
std::string write_png_header(FILE* file, int width, int height, int depth, const PngOptions& options) {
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
  } else {
    reason = errors.message;
  }
  png_destroy_write_struct(&png, &info);
  return reason;
}

}  // namespace

void OutputFile::write_png(int width, int height, int depth, const PngOptions& options,
                           const std::function<void(const RowSink&)>& produce) {
  commit([&](FILE* file) {
    std::string reason = write_png_header(file, width, height, depth, options);
    if (!reason.empty()) return reason;
    try {
      RowEncoder encoder(file, width, height, depth, options);
      int rows = 0;
      produce([&](const uint8_t* row) {
        if (rows++ < height) encoder.put(row);
      });
      if (rows != height) return std::string("the image gave ") + std::to_string(rows) + " rows of " + std::to_string(height);
      encoder.finish();
    } catch (const WriteFailure& failure) {
      return failure.reason;
    }
    return std::string();
  });
}

void OutputFile::write_png(int width, int height, int depth, const uint8_t* first_row, size_t stride,
                           const PngOptions& options) {
  write_png(width, height, depth, options, [&](const RowSink& sink) {
    for (int y = 0; y < height; ++y) sink(first_row + size_t(y) * stride);
  });
}

void OutputFile::commit(const std::function<std::string(FILE*)>& encode) {
  FILE* file = fdopen(dup(fd_), "wb");
  std::string reason = file ? "" : std::strerror(errno);
  if (file) {
    try {
      reason = encode(file);
    } catch (...) {
      // A failure of the work that makes the rows: no file is put in place.
      std::fclose(file);
      throw;
    }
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
