/*
 * Starts tool binaries by fork and exec with their standard streams redirected, and builds, edits
 * and decodes image and zlib bytes in memory. The measured run wraps the plain one, which collects
 * output through files in a temporary directory and reads them before it is removed. A tool left
 * running is ended through the wait call, which also closes its input. The PNG helpers share one
 * chunk writer and rely on its fixed layout: 33 bytes come before the second chunk.
 */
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

// stb's JPEG writer shifts negative values left (undefined behaviour that
// every compiler here defines as the two's complement shift): the sanitized
// build leaves its functions uninstrumented for that.
#pragma clang attribute push(__attribute__((no_sanitize("shift"))), apply_to = function)
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma clang attribute pop

namespace tktools {

namespace {

// Runs in the forked child. execv returns only on failure, and _exit then ends the child without
// flushing stdio buffers or running exit handlers inherited from the parent.
[[noreturn]] void exec_tool(const std::string& binary, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(binary.c_str(), argv.data());
  _exit(127);
}

}  // namespace

RunResult run_tool(const std::string& binary, const std::vector<std::string>& args, const std::string& stdin_path,
                   const std::string& stdout_path) {
  ScratchDir capture;
  // Output goes to files, not pipes, so a tool that prints a lot cannot block on a parent that is
  // only waiting.
  std::string out = stdout_path.empty() ? capture.path("stdout") : stdout_path, err = capture.path("stderr");
  pid_t pid = fork();
  if (pid == 0) {
    int i = open(stdin_path.empty() ? "/dev/null" : stdin_path.c_str(), O_RDONLY);
    // A caller's path is opened without creating or truncating it, so it must exist already; a
    // device file works too.
    int o = open(out.c_str(), stdout_path.empty() ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY, 0600);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(i, 0);
    dup2(o, 1);
    dup2(e, 2);
    exec_tool(binary, args);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A tool killed by a signal gives -1; one that could not be executed gives 127 from exec_tool.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, stdout_path.empty() ? read_file(out) : "", read_file(err)};
}

RunResult run_tool_measured(const std::string& binary, const std::vector<std::string>& args, long& peak_kib) {
  // GNU time starts the tool from a process of its own size (a child of
  // this one would count this one's memory). A library preloaded into the
  // tool (the suite's checked and bitcode runs) is given to it alone: time
  // and env are 64-bit programs.
  ScratchDir report;
  const char* preload_set = std::getenv("LD_PRELOAD");
  const std::string preload = preload_set ? preload_set : "";
  std::vector<std::string> timed{"-f", "%M", "-o", report.path("peak")};
  if (!preload.empty()) timed.insert(timed.end(), {"/usr/bin/env", "LD_PRELOAD=" + preload});
  timed.push_back(binary);
  timed.insert(timed.end(), args.begin(), args.end());
  unsetenv("LD_PRELOAD");
  RunResult run = run_tool("/usr/bin/time", timed);
  if (!preload.empty()) setenv("LD_PRELOAD", preload.c_str(), 1);
  // The last line: time reports an unclean exit on a line before it.
  std::string peak = read_file(report.path("peak"));
  // The search starts at the second to last character to skip the final newline. With a single
  // line it finds nothing, and npos + 1 wraps to 0, the start of the text. The size check keeps
  // size - 2 from wrapping.
  peak_kib = peak.size() < 2 ? 0 : std::atol(peak.substr(peak.find_last_of('\n', peak.size() - 2) + 1).c_str());
  return run;
}

Child start_tool(const std::string& binary, const std::vector<std::string>& args, const std::string& stderr_path) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[0], 0);
    close(fds[0]);
    // The child must drop its copy of the write end, or reading its standard input would never
    // reach end of file.
    close(fds[1]);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(stderr_path.empty() ? null : open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    exec_tool(binary, args);
  }
  close(fds[0]);
  return {pid, fds[1]};
}

// Closes the pipe before waiting, since a tool that reads to end of file would otherwise never
// finish and both processes would hang.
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
  // rmdir needs an empty directory and unlink does not remove directories, so callers keep only
  // plain files in here.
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
  // Asking for 4 channels makes stb expand grey and RGB to RGBA, so the size below holds whatever
  // count the file has.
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
  // The CRC covers the type and the data but not the length.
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
  // For 2x2 RGB at depth 8, rows has 12 bytes, row_bytes is 6 and filtered grows to 14.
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
  // The IDAT length sits at 33, right after the signature and IHDR, so no chunk may have been
  // inserted between them. A length of 20 puts the CRC at 41 + 20 = 61.
  size_t length = (uint8_t(png[33]) << 24) | (uint8_t(png[34]) << 16) | (uint8_t(png[35]) << 8) | uint8_t(png[36]);
  return idat_data_offset() + length;
}

std::string exif_block(int orientation) {
  return std::string("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 19) + char(orientation) + std::string(6, '\0');
}

std::string with_chunk(const std::string& png, const char* type, const std::string& data) {
  std::string chunk;
  put_chunk(chunk, type, data);
  return png.substr(0, 33) + chunk + png.substr(33);
}

bool find_chunk(const std::string& png, const char* type, std::string& data) {
  // Each step skips 4 length, 4 type and 4 CRC bytes plus the data. The bound keeps the header
  // reads inside the string, and substr clips data that claims to run past the end.
  for (size_t at = 8; at + 12 <= png.size();) {
    size_t length = (uint8_t(png[at]) << 24) | (uint8_t(png[at + 1]) << 16) | (uint8_t(png[at + 2]) << 8) |
                    uint8_t(png[at + 3]);
    if (png.compare(at + 4, 4, type) == 0) {
      data = png.substr(at + 8, length);
      return true;
    }
    at += 12 + length;
  }
  return false;
}

std::string jpeg_bytes(int width, int height, int channels, const std::vector<uint8_t>& samples, int quality) {
  std::string bytes;
  stbi_write_jpg_to_func([](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
  }, &bytes, width, height, channels, samples.data(), quality);
  return bytes;
}

std::string deflate_bytes(const std::string& data) {
  uLongf size = compressBound(uLong(data.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()));
  out.resize(size);
  return out;
}

std::string inflate_bytes(const std::string& data) {
  std::string out;
  z_stream z{};
  inflateInit(&z);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = uInt(data.size());
  char buffer[4096];
  int result;
  // The output size is unknown, so it is drained 4096 bytes at a time. Truncated or corrupt input
  // ends the loop with an error and returns an empty string, as does a valid stream of no bytes.
  do {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    result = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  } while (result == Z_OK);
  inflateEnd(&z);
  return result == Z_STREAM_END ? out : "";
}

void save_png(const std::string& path, const Png& png) {
  stbi_write_png(path.c_str(), png.width, png.height, 4, png.rgba.data(), png.width * 4);
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are written out before
  // the return.
  std::ofstream(path, std::ios::binary) << bytes;
}

// At 127.5 both 127 and 128 pass; at 127.4 only 127 does, since 128 is 0.6 away.
bool is_nearest_code(int code, double exact) { return std::fabs(code - exact) <= 0.5 + 1e-3; }

}  // namespace tktools
