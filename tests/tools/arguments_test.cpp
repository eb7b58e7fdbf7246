// Bad arguments, missing and corrupt inputs and unwritable outputs end with
// a message on stderr, a non-zero exit code and no output file.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tool_harness.h"

namespace {

using namespace tktools;

// In the arguments, IN is a valid 4x4 PNG, IN16 a 16-bit 2x2 PNG, WIDE a
// 40000x1 grey PNG, BAD a file of garbage, CUT the first half of a valid
// PNG and OUT the output path; all in one directory.
struct Case {
  // Picks the binary, where "gallery" runs TK_GALLERY and anything else TK_RESAMPLE, and also
  // starts the generated test name, so it must hold only characters GoogleTest allows there.
  const char* tool;
  std::vector<std::string> args;
  // In the table, 2 goes with complaints about the arguments or how they fit the image, and 1 with
  // files that cannot be opened, read, written or fitted into the output.
  int exit_code;
  const char* message;  // part of what stderr must say
};
// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Case. It prints the placeholders unexpanded, which keeps the scratch directory's path out of the
// parameter's text.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.tool;
  for (const std::string& a : c.args) *os << " " << a;
}

// Replaces an argument only when the whole of it is a placeholder, so options and their values
// pass through untouched. MISSING and NODIR become paths that the test never creates: an absent
// input, and an output whose parent directory does not exist.
std::vector<std::string> expand(const ScratchDir& dir, const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const std::string& a : args) {
    // The input placeholders double as file names, so the names written by the test below must
    // match them exactly. Only OUT maps to another name, out.png.
    if (a == "IN" || a == "IN16" || a == "BAD" || a == "CUT" || a == "WIDE" || a == "OUT")
      out.push_back(dir.path(a == "OUT" ? "out.png" : a));
    else if (a == "MISSING") out.push_back(dir.path("missing.png"));
    else if (a == "NODIR") out.push_back(dir.path("no/such/dir/out.png"));
    else out.push_back(a);
  }
  return out;
}

class BadInvocation : public ::testing::TestWithParam<Case> {};

// Every case gets the full set of inputs in its own directory, whether it uses them or not, so the
// listing check is the same for all of them.
TEST_P(BadInvocation, FailsCleanlyAndWritesNothing) {
  const Case& c = GetParam();
  ScratchDir dir;
  Png in;
  in.width = in.height = 4;
  // 4 x 4 pixels x 4 channels = 64 bytes.
  in.rgba.assign(64, 200);
  save_png(dir.path("IN"), in);
  std::string png = read_file(dir.path("IN"));
  write_file(dir.path("BAD"), "this is not an image\n");
  // Half of a real PNG still starts with the PNG signature, so this tests a truncated image where
  // BAD tests a file that is no image at all.
  write_file(dir.path("CUT"), png.substr(0, png.size() / 2));
  // 2 x 2 pixels x 3 channels x 2 bytes = 24 bytes of RGB (colour type 2).
  write_file(dir.path("IN16"), png_bytes(2, 2, 16, 2, std::string(24, '\x40')));
  write_file(dir.path("WIDE"), png_bytes(40000, 1, 8, 0, std::string(40000, '\x10')));
  // Must come after the last input is written and before the tool runs; otherwise the inputs
  // themselves would count as files left behind.
  std::vector<std::string> before = dir.entries();

  // The std::string makes this a comparison of text; two const char* would compare as pointers.
  RunResult run = run_tool(std::string(c.tool) == "gallery" ? TK_GALLERY : TK_RESAMPLE, expand(dir, c.args));
  EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
  EXPECT_NE(run.err.find(c.message), std::string::npos) << "stderr: " << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.entries(), before) << "the failed run left a file behind";
}

// A row's position becomes part of its test name, so inserting one renumbers those after it. Size
// limits are checked against the result: 4 x 100000 = 400000 exceeds 32768, and WIDE exceeds it at
// 40000 with no scaling asked for.
const Case kCases[] = {
    {"gallery", {"--bogus"}, 2, "unknown argument '--bogus'"},
    {"gallery", {"--out"}, 2, "--out needs a path"},
    {"gallery", {"--out", "NODIR"}, 1, "No such file or directory"},
    {"resample", {}, 2, "expected IN.png and OUT.png"},
    {"resample", {"IN"}, 2, "expected IN.png and OUT.png"},
    {"resample", {"IN", "OUT", "extra"}, 2, "expected IN.png and OUT.png"},
    {"resample", {"IN", "OUT", "--bogus"}, 2, "unknown option '--bogus'"},
    {"resample", {"IN", "OUT", "--scale"}, 2, "--scale needs a value"},
    {"resample", {"IN", "OUT", "--scale", "0"}, 2, "--scale needs a positive number"},
    {"resample", {"IN", "OUT", "--scale", "2x"}, 2, "--scale needs a positive number"},
    {"resample", {"IN", "OUT", "--scale", "nan"}, 2, "--scale needs a positive number"},
    {"resample", {"IN", "OUT", "--scale", "100000"}, 2, "larger than 32768"},
    {"resample", {"IN", "OUT", "--scale", "0x10"}, 2, "--scale needs a positive number"},
    {"resample", {"IN", "OUT", "--scale", "inf"}, 2, "--scale needs a positive number"},
    {"resample", {"WIDE", "OUT"}, 1, "is larger than the output's 32768 pixels a side: give --scale or --size"},
    {"resample", {"IN", "OUT", "--channels", "cmyk"}, 2, "--channels needs gray, gray-alpha, rgb or rgba"},
    {"resample", {"IN", "OUT", "--quality", "0"}, 2, "--quality needs a JPEG quality from 1 to 100"},
    {"resample", {"IN", "OUT", "--max-pixels", "0"}, 2, "--max-pixels needs a positive whole number"},
    {"resample", {"IN", "OUT", "--max-pixels", "1e9"}, 2, "--max-pixels needs a positive whole number"},
    {"resample", {"IN", "OUT", "--size", "0x4"}, 2, "--size needs WxH"},
    {"resample", {"IN", "OUT", "--size", "16"}, 2, "--size needs WxH"},
    {"resample", {"IN", "OUT", "--size", "16x-4"}, 2, "--size needs WxH"},
    {"resample", {"IN", "OUT", "--size", "8x8", "--scale", "2"}, 2, "not both"},
    {"resample", {"IN", "OUT", "--filter", "cubic"}, 2, "--filter needs nearest, linear, box, bilinear, bicubic or lanczos3"},
    {"resample", {"IN", "OUT", "--address", "WRAP"}, 2, "unknown addressing mode 'WRAP'"},
    {"resample", {"IN", "OUT", "--format", "RGBA_UNSIGNED_INT8"}, 2, "not float-class format"},
    {"resample", {"IN", "OUT", "--alpha", "straight"}, 2, "--alpha needs premultiply or stored"},
    {"resample", {"IN", "OUT", "--depth", "12"}, 2, "--depth needs 8 or 16"},
    {"resample", {"IN", "OUT", "--threads", "0"}, 2, "--threads needs a number from 1 to 1024"},
    {"resample", {"IN", "OUT", "--compression", "10"}, 2, "--compression needs a level from 0 to 9"},
    {"resample", {"IN", "OUT", "--linear-light", "--format", "RGBA_FLOAT"}, 2, "--linear-light needs an sRGB format"},
    {"resample", {"IN16", "OUT", "--linear-light"}, 2, "linear light (an sRGB format) needs an 8-bit image"},
    {"resample", {"IN", "OUT", "--linear-light", "--depth", "16"}, 2, "--depth 16 does not apply"},
    {"resample", {"MISSING", "OUT"}, 1, "cannot open"},
    {"resample", {"BAD", "OUT"}, 1, "cannot read"},
    {"resample", {"CUT", "OUT"}, 1, "cannot read"},
    {"resample", {"IN", "NODIR"}, 1, "cannot write"},
};

// The index keeps the names unique, since many rows share a tool: the first row is gallery0 and
// the fourth resample3.
INSTANTIATE_TEST_SUITE_P(Tools, BadInvocation, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.tool + std::to_string(info.index); });

// A failed run leaves an existing output file as it was.
TEST(BadInvocation, KeepsAnExistingOutput) {
  ScratchDir dir;
  write_file(dir.path("BAD"), "not a PNG");
  write_file(dir.path("out.png"), "previous result");
  RunResult run = run_tool(TK_RESAMPLE, {dir.path("BAD"), dir.path("out.png")});
  EXPECT_EQ(run.exit_code, 1);
  // The listing would look the same if the file had been overwritten or truncated, so its content
  // is compared too.
  EXPECT_EQ(read_file(dir.path("out.png")), "previous result");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"BAD", "out.png"}));
}

TEST(Version, BothToolsPrintTheirNameAndTheProjectVersion) {
  // std::pair deduces const char* for both members, which gives the two elements the single type
  // that the braced list needs.
  for (const auto& [tool, name] : {std::pair{TK_GALLERY, "texelkit-gallery"}, std::pair{TK_RESAMPLE, "texelkit-resample"}}) {
    RunResult run = run_tool(tool, {"--version"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, std::string(name) + " (texelkit) " + TK_VERSION + "\n");
    EXPECT_EQ(run.err, "");
  }
}

TEST(Help, BothToolsPrintUsageAndSucceed) {
  for (const char* tool : {TK_GALLERY, TK_RESAMPLE}) {
    RunResult run = run_tool(tool, {"--help"});
    EXPECT_EQ(run.exit_code, 0);
    // Searching backwards from position 0 can match only at the very start, so the result is 0
    // when the text begins with "usage: " and npos otherwise.
    EXPECT_EQ(run.out.rfind("usage: ", 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
