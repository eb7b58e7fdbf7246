// JPEG through libjpeg: input, the header with its metadata (EXIF
// orientation, ICC profile, JFIF density), then the rows one at a time;
// output, the rows with the profile and density.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/decoders.h"
// The message codes (JERR_FILE_WRITE), after jpeglib.h.
#include <jerror.h>
#include "imaging/failure.h"

namespace tkimg {
namespace {

using Jpeg = ImageReader::Jpeg;

// The cast works because manager is the first member of Errors, so info->err is also the address
// of the whole struct. libjpeg requires that error_exit does not return, hence the jump to
// whichever setjmp was armed last.
[[noreturn]] void jpeg_failed(j_common_ptr info) {
  auto* errors = reinterpret_cast<Jpeg::Errors*>(info->err);
  char message[JMSG_LENGTH_MAX];
  info->err->format_message(info, message);
  std::snprintf(errors->message, sizeof errors->message, "%s", message);
  std::longjmp(errors->jump, 1);
}

// A warning is damaged data: an error here. Trace messages are dropped.
void jpeg_warned(j_common_ptr info, int level) {
  // libjpeg passes -1 for a warning and 0 or more for trace messages.
  if (level < 0) jpeg_failed(info);
}

void source_init(j_decompress_ptr) {}
void source_term(j_decompress_ptr) {}

// Refills the buffer from the input. A short read is still handed on; only a read of no bytes ends
// the decoding, with a message that tells the byte limit from a real end of input. It jumps
// directly and never returns FALSE, so libjpeg never sees a suspended source.
boolean source_fill(j_decompress_ptr info) {
  auto* source = reinterpret_cast<Jpeg::Source*>(info->src);
  bool over = false;
  size_t got = source->input->read(source->buffer, sizeof source->buffer, &over);
  if (got == 0) {
    Jpeg::Errors& errors = *source->errors;
    if (over)
      std::snprintf(errors.message, sizeof errors.message, "more than the %llu bytes an image of its size may take",
                    source->input->limit);
    else std::snprintf(errors.message, sizeof errors.message, "truncated at byte %llu", source->input->consumed);
    std::longjmp(errors.jump, 1);
  }
  source->manager.next_input_byte = source->buffer;
  source->manager.bytes_in_buffer = got;
  return TRUE;
}

// Skips by draining whole buffers. With 10 bytes left and a count of 70000, 69990 remain after the
// first step, one full refill of 65536 leaves 4454, and the pointer moves that far into the next.
// source_fill resets pointer and count, so the loop needn't update them.
void source_skip(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr& manager = *info->src;
  while (size_t(count) > manager.bytes_in_buffer) {
    count -= long(manager.bytes_in_buffer);
    source_fill(info);
  }
  manager.next_input_byte += count;
  manager.bytes_in_buffer -= size_t(count);
}

}  // namespace

// The bytes already read to recognise the format go in front of the source buffer, since standard
// input can't be rewound. `count` must not exceed that buffer. The error manager is set here
// because creating the decompressor can already report errors.
ImageReader::Jpeg::Jpeg(Input& input, const unsigned char* first, size_t count) {
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpeg_failed;
  errors.manager.emit_message = jpeg_warned;
  source.input = &input;
  source.errors = &errors;
  std::memcpy(source.buffer, first, count);
  source.manager.next_input_byte = source.buffer;
  source.manager.bytes_in_buffer = count;
  source.manager.init_source = source_init;
  source.manager.fill_input_buffer = source_fill;
  source.manager.skip_input_data = source_skip;
  source.manager.resync_to_restart = jpeg_resync_to_restart;
  source.manager.term_source = source_term;
}

ImageReader::Jpeg::~Jpeg() {
  if (created) jpeg_destroy_decompress(&info);
}

void ImageReader::open_jpeg() {
  Jpeg& j = *jpeg_;
  ImageHeader& h = header_;
  h.kind = "JPEG";
  h.depth = 8;
  bool ok = false;
  if (setjmp(j.errors.jump) == 0) {
    jpeg_create_decompress(&j.info);
    j.created = true;
    // Creation clears the struct apart from its error manager, so the source can only be attached
    // afterwards.
    j.info.src = &j.source.manager;
    // Markers are kept only if asked for before the header is read. The length cap of 0xFFFF
    // exceeds what one marker can hold, so none is cut short.
    jpeg_save_markers(&j.info, JPEG_APP0 + 1, 0xFFFF);  // EXIF
    jpeg_save_markers(&j.info, JPEG_APP0 + 2, 0xFFFF);  // ICC profile
    jpeg_read_header(&j.info, TRUE);
    ok = true;
  }
  // fail() throws, which is done only here, after the jump has left libjpeg's frames.
  if (!ok) fail(std::string("corrupt JPEG: ") + j.errors.message);
  jpeg_decompress_struct& info = j.info;
  h.width = int(info.image_width);
  h.height = int(info.image_height);
  switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
      h.channels = 1;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      // Counted as three channels because read_jpeg delivers these images as RGB.
      j.cmyk = true;
      j.inverted = info.saw_Adobe_marker;
      h.channels = 3;
      break;
    default:
      h.channels = 3;
  }
  // APP1 markers can hold other data than EXIF, so the six-byte prefix is checked, and the first
  // match wins. The TIFF data that exif_orientation parses starts right after it.
  for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      h.orientation = exif_orientation(m->data + 6, m->data_length - 6);
      break;
    }
  JOCTET* profile = nullptr;
  unsigned length = 0;
  // A profile libjpeg objects to, even with a mere warning, jumps past the assignment: h.icc stays
  // empty and the image is still read.
  if (setjmp(j.errors.jump) == 0) {
    if (jpeg_read_icc_profile(&info, &profile, &length)) h.icc.assign(reinterpret_cast<char*>(profile), length);
  }
  // libjpeg allocates the profile with malloc and leaves it to the caller; on the paths without
  // one this frees null.
  std::free(profile);
  if (info.saw_JFIF_marker && info.X_density && info.Y_density) {
    // Dots per inch (1) or per centimetre (2) to per metre; 0: a ratio.
    double per_metre = info.density_unit == 1 ? 10000.0 / 254.0 : info.density_unit == 2 ? 100.0 : 1.0;
    // Adding 0.5 rounds to the nearest: 72 dots per inch are 2834.6 per metre, stored as 2835.
    h.density = {unsigned(info.X_density * per_metre + 0.5), unsigned(info.Y_density * per_metre + 0.5),
                 info.density_unit != 0};
  }
  // Comes last because it needs the size, channels and depth set above. It also replaces the
  // input's metadata limit with one that fits the pixel data.
  check_pixels();
}

// Decodes into one batch buffer and hands each batch to `rows`, which must use the samples before
// it returns, as the next batch overwrites them. `batch` must be at least 1. Damage may surface
// only after earlier batches were delivered, so a caller can receive rows and still get the
// exception.
void ImageReader::read_jpeg(int batch, const Rows& rows, bool grey) {
  Jpeg& j = *jpeg_;
  jpeg_decompress_struct& info = j.info;
  // Must be set between reading the header and starting decompression. libjpeg turns YCCK into
  // CMYK itself but not CMYK into RGB, which the loop below does. `grey` is true only for
  // one-channel files, so the CMYK case has four bytes a pixel.
  info.out_color_space = j.cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_EXT_RGBA;
  // A progressive image keeps its coefficients whole: within the pixel
  // limit, and never paged out (this build has no backing store).
  info.mem->max_memory_to_use = 1536L << 20;
  bool ok = false;
  if (setjmp(j.errors.jump) == 0) {
    jpeg_start_decompress(&info);
    ok = true;
  }
  if (!ok) fail(std::string("corrupt JPEG: ") + j.errors.message);
  const int width = header_.width, height = header_.height;
  // libjpeg writes the rows into the batch itself, several a call.
  const size_t row_bytes = size_t(width) * (grey ? 1 : 4);
  std::vector<JOCTET> samples(row_bytes * batch);
  std::vector<JSAMPROW> pointers(batch);
  for (int i = 0; i < batch; ++i) pointers[i] = samples.data() + size_t(i) * row_bytes;
  // The rows callback runs between libjpeg calls, so that a C++ exception
  // from it crosses no libjpeg frame.
  for (int first = 0; first < height && ok; first += batch) {
    const int count = std::min(batch, height - first);
    // One call may return fewer rows than asked: if 8 of 16 arrive, the next call starts at
    // pointer 8 and asks for the other 8.
    for (int done = 0; done < count && ok;) {
      JDIMENSION got = 0;
      // Cleared before setjmp and set only once the call has returned, so its value is reliable
      // after a jump.
      ok = false;
      if (setjmp(j.errors.jump) == 0) {
        got = jpeg_read_scanlines(&j.info, pointers.data() + done, JDIMENSION(count - done));
        ok = true;
      }
      if (!ok) break;
      if (got == 0) {
        // Only a suspending source returns no row; this one never does.
        std::snprintf(j.errors.message, sizeof j.errors.message, "no rows after row %d", first + done);
        ok = false;
        break;
      }
      done += int(got);
    }
    if (!ok) break;
    if (j.cmyk) {
      // CMYK to RGB: each colour channel times the black one (values as
      // stored when inverted, else their complements).
      for (JOCTET* p = samples.data(); p != samples.data() + row_bytes * count; p += 4) {
        // Black is read before its byte becomes the alpha. For stored C = 55 and K = 55, not
        // inverted, both complements are 200 and red is (200 * 200 + 127) / 255 = 157.
        int k = j.inverted ? p[3] : 255 - p[3];
        for (int c = 0; c < 3; ++c) {
          int v = j.inverted ? p[c] : 255 - p[c];
          p[c] = JOCTET((v * k + 127) / 255);
        }
        p[3] = 255;
      }
    }
    rows(first, count, samples.data(), row_bytes);
  }
  if (ok) {
    ok = false;
    if (setjmp(j.errors.jump) == 0) {
      // Reads on to the end-of-image marker, so input that stops after the last row is still an
      // error.
      jpeg_finish_decompress(&j.info);
      ok = true;
    }
  }
  if (!ok) fail(std::string("corrupt JPEG: ") + j.errors.message);
}

namespace {

struct WriteErrors {
  // Must stay the first member: jpeg_write_failed casts info->err back to this struct.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX + 64] = "";
};

// A failed write says the system's reason ("No space left on device").
[[noreturn]] void jpeg_write_failed(j_common_ptr info) {
  auto* errors = reinterpret_cast<WriteErrors*>(info->err);
  // The library's own text for this code lacks the cause, so errno is used, before another call
  // can change it.
  if (info->err->msg_code == JERR_FILE_WRITE) {
    std::snprintf(errors->message, sizeof errors->message, "%s", std::strerror(errno));
  } else {
    char message[JMSG_LENGTH_MAX];
    info->err->format_message(info, message);
    std::snprintf(errors->message, sizeof errors->message, "%s", message);
  }
  std::longjmp(errors->jump, 1);
}

// Row y of the RGBA (or grey, samples 1) samples as the JPEG's grey or RGB
// bytes.
template <class Sample>
void jpeg_row(const Sample* rgba, int width, int samples, bool grey, JOCTET* out) {
  // Scales 16 bits to 8 with rounding: 32768 becomes 128 and 65535 becomes 255. The largest
  // product, 65535 * 255, fits in 32 bits.
  auto byte = [](unsigned v) { return JOCTET(sizeof(Sample) == 2 ? (v * 255u + 32767u) / 65535u : v); };
  if (samples == 1) {
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < (grey ? 1 : 3); ++c) *out++ = byte(rgba[x]);
    return;
  }
  for (int x = 0; x < width; ++x, rgba += 4) {
    // The weights sum to 1000, so equal channels keep their value. Alpha is not read in either
    // branch.
    if (grey) {
      *out++ = byte((299u * rgba[0] + 587u * rgba[1] + 114u * rgba[2] + 500u) / 1000u);
    } else {
      *out++ = byte(rgba[0]);
      *out++ = byte(rgba[1]);
      *out++ = byte(rgba[2]);
    }
  }
}

// Returns an empty string on success, else the reason of the first failure. The file stays open
// for commit() to flush and close.
std::string encode_jpeg(FILE* file, int width, int height, int depth, const uint8_t* first_row, size_t stride,
                        const PngOptions& options, int quality) {
  // One or two channels mean grey, three or four colour; an alpha channel is dropped.
  const bool grey = options.channels <= 2;
  jpeg_compress_struct info{};
  WriteErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpeg_write_failed;
  std::vector<JOCTET> row(size_t(width) * (grey ? 1 : 3));
  JSAMPROW rows[1] = {row.data()};
  std::string reason;
  int y = 0;
  if (setjmp(errors.jump) == 0) {
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (options.density.x && options.density.y && options.density.x <= 65535 * 100 &&
        options.density.y <= 65535 * 100) {
      // Per metre to per centimetre where given in metres; a ratio as is.
      info.density_unit = options.density.per_metre ? 2 : 0;
      // 2835 per metre becomes (2835 + 50) / 100 = 28 per centimetre. The floor of 1 keeps a small
      // density from rounding to 0.
      unsigned divisor = options.density.per_metre ? 100 : 1;
      info.X_density = UINT16(std::max(1u, (options.density.x + divisor / 2) / divisor));
      info.Y_density = UINT16(std::max(1u, (options.density.y + divisor / 2) / divisor));
    }
    jpeg_start_compress(&info, TRUE);
    // Belongs between the start of compression and the first row. Bytes 16 to 19 name the
    // profile's colour space; a profile for the other colour class is left out.
    if (options.icc.size() >= 128 && options.icc.compare(16, 4, grey ? "GRAY" : "RGB ") == 0)
      jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(options.icc.data()),
                             unsigned(options.icc.size()));
  } else {
    reason = errors.message;
  }
  // The row conversion runs between libjpeg calls.
  for (; reason.empty() && y < height; ++y) {
    const uint8_t* samples = first_row + size_t(y) * stride;
    if (depth == 16) jpeg_row(reinterpret_cast<const uint16_t*>(samples), width, options.samples, grey, row.data());
    else jpeg_row(samples, width, options.samples, grey, row.data());
    // Armed anew for each row; a failure fills `reason`, which ends the loop and skips the
    // finishing call.
    if (setjmp(errors.jump) == 0) jpeg_write_scanlines(&info, rows, 1);
    else reason = errors.message;
  }
  if (reason.empty()) {
    if (setjmp(errors.jump) == 0) jpeg_finish_compress(&info);
    else reason = errors.message;
  }
  // Reached after success and failure alike, so libjpeg's memory is released on both.
  jpeg_destroy_compress(&info);
  return reason;
}

}  // namespace

void OutputFile::write_jpeg(int width, int height, int depth, const uint8_t* first_row, size_t stride,
                            const PngOptions& options, int quality) {
  // commit() turns a non-empty reason into an exception, and puts the finished file in place only
  // when the reason is empty.
  commit([&](FILE* file) { return encode_jpeg(file, width, height, depth, first_row, stride, options, quality); });
}

}  // namespace tkimg
