// PNG files as 8-bit RGBA pixel arrays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tkimg {

struct Rgba8Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes, rows top to bottom
};

// Loads any image stb can decode, expanded to RGBA. Throws io_error with the
// path and the reason when the file is missing, unreadable or corrupt.
Rgba8Image load_png(const std::string& path);

// Writes a PNG through a temporary file in the same directory, renamed over
// `path` only once it is complete: a failed write leaves nothing behind.
void save_png(const std::string& path, int width, int height, const uint8_t* rgba);

}  // namespace tkimg
