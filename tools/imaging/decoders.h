// What the PNG and JPEG halves of ImageReader share (png_io.cpp,
// jpeg_io.cpp): the JPEG decoder's state and the metadata allowance.
#pragma once

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <csetjmp>
#include <jpeglib.h>

#include "imaging/png_io.h"

namespace tkimg {

// The bytes an input may take beyond its pixel data's bound (and before
// its header): ICC profiles, EXIF blocks, text.
constexpr unsigned long long kMetadataBytes = 64ull << 20;

// libjpeg's decompression of one file, its errors turned into a message
// and a longjmp back to the call that failed, its input read through the
// reader's byte limit (the end of the input inside the image is an error,
// never the end-of-image marker libjpeg would make up).
struct ImageReader::Jpeg {
  struct Errors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX + 64] = "";
  };
  struct Source {
    jpeg_source_mgr manager;
    Input* input;
    Errors* errors;
    JOCTET buffer[1 << 16];
  };
  Jpeg(Input& input, const unsigned char* first, size_t count);
  ~Jpeg();
  jpeg_decompress_struct info{};
  Errors errors;
  Source source{};
  bool created = false;
  bool cmyk = false;      // four-channel CMYK or YCCK, converted to RGB here
  bool inverted = false;  // CMYK stored inverted (an Adobe marker says so)
};

}  // namespace tkimg
