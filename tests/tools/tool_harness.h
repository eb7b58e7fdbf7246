// Running a tool binary and handling its files in a scratch directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tktools {

struct RunResult {
  int exit_code;  // -1 when the tool did not exit normally
  std::string out, err;
};

// Runs the tool to its end; standard input comes from stdin_path ("" for
// /dev/null), standard output goes to stdout_path ("": captured in out).
RunResult run_tool(const std::string& binary, const std::vector<std::string>& args,
                   const std::string& stdin_path = "", const std::string& stdout_path = "");

// run_tool under GNU time: peak_kib is the tool's peak resident memory in
// KiB (0 when time gave none).
RunResult run_tool_measured(const std::string& binary, const std::vector<std::string>& args, long& peak_kib);

// A tool started with a pipe to its standard input and left running.
struct Child {
  int pid = -1;
  int input = -1;  // the write end of the child's standard input
};
// Its standard error goes to stderr_path ("": /dev/null).
Child start_tool(const std::string& binary, const std::vector<std::string>& args,
                 const std::string& stderr_path = "");
// Waits for the child; returns its wait status.
int wait_tool(const Child& child);

// A fresh directory, removed with its contents at the end of the scope.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::vector<std::string> entries() const;  // sorted file names

 private:
  std::string dir_;
};

struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

bool load_png(const std::string& path, Png& png);
// Loads a PNG at 16 bits a channel (8-bit files scaled by 257).
bool load_png16(const std::string& path, int& width, int& height, std::vector<uint16_t>& rgba);

// PNG file bytes written here, independently of any PNG library: the
// signature, IHDR, one zlib-compressed IDAT of unfiltered rows and IEND.
// `rows` holds height rows of width * channels samples, big-endian for
// depth 16. colour_type: 2 RGB, 6 RGBA.
std::string png_bytes(int width, int height, int depth, int colour_type, const std::string& rows);
// Offsets into png_bytes(): the first IDAT chunk's data and CRC.
size_t idat_data_offset();
size_t idat_crc_offset(const std::string& png);
// The PNG with a chunk of `type` inserted after IHDR.
std::string with_chunk(const std::string& png, const char* type, const std::string& data);
// A big-endian EXIF block (TIFF structure) whose one tag is the
// orientation, 1 to 8.
std::string exif_block(int orientation);
// The data of the file's first chunk of `type`; false when it has none.
bool find_chunk(const std::string& png, const char* type, std::string& data);
// A baseline JPEG of width x height pixels of `channels` 8-bit samples
// (1 grey, 3 RGB) at the quality, written by a JPEG writer of the tests.
std::string jpeg_bytes(int width, int height, int channels, const std::vector<uint8_t>& samples, int quality = 90);
// zlib's compression and decompression of whole buffers.
std::string deflate_bytes(const std::string& data);
std::string inflate_bytes(const std::string& data);
void save_png(const std::string& path, const Png& png);
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// Whether an 8-bit code is a nearest code of `exact`, a channel value in
// code units: within half a code, with 1e-3 of slack for values at a tie.
bool is_nearest_code(int code, double exact);

}  // namespace tktools
