#include "tool_harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <zlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace tktools {

namespace {

[[noreturn]] void exec_tool(const std::string& binary, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(binary.c_str(), argv.data());
  _exit(127);
}

}  // namespace

RunResult run_tool(const std::string& binary, const std::vector<std::string>& args, const std::string& stdin_path) {
  ScratchDir capture;
  std::string out = capture.path("stdout"), err = capture.path("stderr");
  pid_t pid = fork();
  if (pid == 0) {
    int i = open(stdin_path.empty() ? "/dev/null" : stdin_path.c_str(), O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(i, 0);
    dup2(o, 1);
    dup2(e, 2);
    exec_tool(binary, args);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
}

Child start_tool(const std::string& binary, const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[0], 0);
    close(fds[0]);
    close(fds[1]);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    exec_tool(binary, args);
  }
  close(fds[0]);
  return {pid, fds[1]};
}

int wait_tool(const Child& child) {
  if (child.input >= 0) close(child.input);
  int status = 0;
  waitpid(child.pid, &status, 0);
  return status;
}

ScratchDir::ScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/texelkit-tools-XXXXXX";
  dir_ = mkdtemp(&pattern[0]) ? pattern : "";
}

ScratchDir::~ScratchDir() {
  for (const std::string& name : entries()) unlink(path(name).c_str());
  rmdir(dir_.c_str());
}

std::vector<std::string> ScratchDir::entries() const {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir_.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool load_png(const std::string& path, Png& png) {
  int channels = 0;
  stbi_uc* data = stbi_load(path.c_str(), &png.width, &png.height, &channels, 4);
  if (!data) return false;
  png.rgba.assign(data, data + size_t(png.width) * png.height * 4);
  stbi_image_free(data);
  return true;
}

bool load_png16(const std::string& path, int& width, int& height, std::vector<uint16_t>& rgba) {
  int channels = 0;
  stbi_us* data = stbi_load_16(path.c_str(), &width, &height, &channels, 4);
  if (!data) return false;
  rgba.assign(data, data + size_t(width) * height * 4);
  stbi_image_free(data);
  return true;
}

namespace {

void put32(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += char((v >> shift) & 0xFF);
}

void put_chunk(std::string& png, const char* type, const std::string& data) {
  put32(png, uint32_t(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  put32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

}  // namespace

std::string png_bytes(int width, int height, int depth, int colour_type, const std::string& rows) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  put32(ihdr, uint32_t(width));
  put32(ihdr, uint32_t(height));
  ihdr += {char(depth), char(colour_type), 0, 0, 0};
  put_chunk(png, "IHDR", ihdr);
  // Filter type 0 (none) before every row.
  size_t row_bytes = height ? rows.size() / size_t(height) : 0;
  std::string filtered;
  for (int y = 0; y < height; ++y) filtered += '\0' + rows.substr(size_t(y) * row_bytes, row_bytes);
  uLongf size = compressBound(uLong(filtered.size()));
  std::string compressed(size, '\0');
  compress(reinterpret_cast<Bytef*>(&compressed[0]), &size, reinterpret_cast<const Bytef*>(filtered.data()),
           uLong(filtered.size()));
  compressed.resize(size);
  put_chunk(png, "IDAT", compressed);
  put_chunk(png, "IEND", "");
  return png;
}

size_t idat_data_offset() { return 8 + 25 + 8; }  // signature, IHDR chunk, IDAT length and type

size_t idat_crc_offset(const std::string& png) {
  size_t length = (uint8_t(png[33]) << 24) | (uint8_t(png[34]) << 16) | (uint8_t(png[35]) << 8) | uint8_t(png[36]);
  return idat_data_offset() + length;
}

void save_png(const std::string& path, const Png& png) {
  stbi_write_png(path.c_str(), png.width, png.height, 4, png.rgba.data(), png.width * 4);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool is_nearest_code(int code, double exact) { return std::fabs(code - exact) <= 0.5 + 1e-3; }

}  // namespace tktools
