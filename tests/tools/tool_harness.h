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

RunResult run_tool(const std::string& binary, const std::vector<std::string>& args);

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
void save_png(const std::string& path, const Png& png);
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// Whether an 8-bit code is a nearest code of `exact`, a channel value in
// code units: within half a code, with 1e-3 of slack for values at a tie.
bool is_nearest_code(int code, double exact);

}  // namespace tktools
