#include "imaging/png_io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "imaging/failure.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace tkimg {
namespace {

// Pixels beyond this count would not fit the 32-bit address space once
// stored in a 16-byte format.
constexpr long long kMaxPixels = 1LL << 26;

struct FileWriter {
  FILE* file;
  bool failed = false;
};

void write_chunk(void* context, void* data, int size) {
  auto* writer = static_cast<FileWriter*>(context);
  if (!writer->failed && std::fwrite(data, 1, size_t(size), writer->file) != size_t(size)) writer->failed = true;
}

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

Rgba8Image load_png(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw io_error("cannot open '" + path + "': " + std::strerror(errno));
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_file(file, &width, &height, &channels)) {
    std::fclose(file);
    throw io_error("cannot read '" + path + "': " + stbi_failure_reason());
  }
  if (static_cast<long long>(width) * height > kMaxPixels) {
    std::fclose(file);
    throw io_error("cannot read '" + path + "': image too large (" + std::to_string(width) + "x" +
                   std::to_string(height) + ")");
  }
  stbi_uc* data = stbi_load_from_file(file, &width, &height, &channels, 4);
  std::fclose(file);
  if (!data) throw io_error("cannot read '" + path + "': " + stbi_failure_reason());
  Rgba8Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(data, data + size_t(width) * height * 4);
  stbi_image_free(data);
  return image;
}

void save_png(const std::string& path, int width, int height, const uint8_t* rgba) {
  std::string temp = directory_of(path) + "/.texelkit-XXXXXX";
  int fd = mkstemp(&temp[0]);
  if (fd < 0) throw io_error("cannot write '" + path + "': " + std::strerror(errno));
  // mkstemp creates the file private; give it the mode a plain create would.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  FileWriter writer{fdopen(fd, "wb")};
  std::string reason;
  if (!writer.file) {
    reason = std::strerror(errno);
    close(fd);
  } else {
    if (!stbi_write_png_to_func(write_chunk, &writer, width, height, 4, rgba, width * 4))
      reason = "PNG encoding failed";
    else if (writer.failed || std::fflush(writer.file) != 0 || fsync(fileno(writer.file)) != 0)
      reason = std::strerror(errno);
    if (std::fclose(writer.file) != 0 && reason.empty()) reason = std::strerror(errno);
    if (reason.empty() && std::rename(temp.c_str(), path.c_str()) != 0) reason = std::strerror(errno);
  }
  if (!reason.empty()) {
    unlink(temp.c_str());
    throw io_error("cannot write '" + path + "': " + reason);
  }
}

}  // namespace tkimg
