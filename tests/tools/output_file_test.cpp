// How texelkit-resample treats its files: symbolic links, modes, targets
// that are not regular files, signals while the output is open, standard
// input and output, and damaged or oversized inputs named with their format.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tool_harness.h"

namespace {

using namespace tktools;

// A valid 4x4 RGBA PNG, written without a PNG library.
std::string small_png() {
  std::string rows;
  for (int i = 0; i < 4 * 4; ++i) rows += {char(10 * i), char(200), char(255 - 10 * i), char(255)};
  return png_bytes(4, 4, 8, 6, rows);
}

bool is_png_of(const std::string& path, int width, int height) {
  Png png;
  return load_png(path, png) && png.width == width && png.height == height;
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

RunResult double_size(const std::string& in, const std::string& out, const std::string& stdin_path = "") {
  return run_tool(TK_RESAMPLE, {in, out, "--scale", "2"}, stdin_path);
}

TEST(OutputFile, WritesThroughASymbolicLinkToItsTarget) {
  ScratchDir dir;
  write_file(dir.path("in.png"), small_png());
  write_file(dir.path("target.png"), "old");
  ASSERT_EQ(symlink("target.png", dir.path("link.png").c_str()), 0);
  RunResult run = double_size(dir.path("in.png"), dir.path("link.png"));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  struct stat st;
  ASSERT_EQ(lstat(dir.path("link.png").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
  EXPECT_TRUE(is_png_of(dir.path("target.png"), 8, 8));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.png", "link.png", "target.png"}));
}

TEST(OutputFile, KeepsTheModeOfAnExistingFileAndGivesANewOneTheUmaskMode) {
  ScratchDir dir;
  write_file(dir.path("in.png"), small_png());
  // Modes unlike the 0600 a temporary file is created with.
  write_file(dir.path("shared.png"), "old");
  ASSERT_EQ(chmod(dir.path("shared.png").c_str(), 0604), 0);
  ASSERT_EQ(double_size(dir.path("in.png"), dir.path("shared.png")).exit_code, 0);
  EXPECT_EQ(mode_of(dir.path("shared.png")) & 07777, 0604u);
  EXPECT_TRUE(is_png_of(dir.path("shared.png"), 8, 8));

  mode_t mask = umask(002);
  RunResult run = double_size(dir.path("in.png"), dir.path("new.png"));
  umask(mask);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(mode_of(dir.path("new.png")) & 07777, 0664u);
}

// Targets that are not regular files, and an output that cannot be
// created: refused before the input's pixels are read (the input's damaged
// data would be reported otherwise), leaving nothing behind.
TEST(OutputFile, RefusesAnUnusableTargetBeforeTheWork) {
  ScratchDir dir;
  std::string png = small_png();
  png[idat_data_offset() + 2] ^= 0x55;  // damaged pixel data
  write_file(dir.path("in.png"), png);
  ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(dir.path("dir").c_str(), 0755), 0);
  ASSERT_EQ(symlink("missing/target.png", dir.path("dangling").c_str()), 0);
  const std::vector<std::string> before = dir.entries();
  struct Case {
    const char* out;
    const char* message;
  };
  for (const Case& c : {Case{"fifo", "not a regular file"}, Case{"dir", "is a directory"},
                        Case{"dangling", "dangling symbolic link"}, Case{"no/such/dir.png", "No such file"}}) {
    RunResult run = double_size(dir.path("in.png"), dir.path(c.out));
    EXPECT_EQ(run.exit_code, 1) << c.out;
    EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(dir.entries(), before) << c.out;
  }
  EXPECT_TRUE(S_ISFIFO(mode_of(dir.path("fifo"))));
  // With a usable output the damage is what fails.
  RunResult run = double_size(dir.path("in.png"), dir.path("out.png"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("corrupt PNG"), std::string::npos) << run.err;
  EXPECT_EQ(dir.entries(), before);
}

// The tool is stopped while its temporary output exists: it waits for
// pixel data on standard input after the header.
TEST(OutputFile, SigintAndSigtermRemoveTheTemporaryFile) {
  std::string png = small_png();
  for (int signal : {SIGINT, SIGTERM}) {
    ScratchDir dir;
    Child child = start_tool(TK_RESAMPLE, {"-", dir.path("out.png"), "--scale", "2"});
    ASSERT_GT(child.pid, 0);
    std::string header = png.substr(0, idat_data_offset());
    ASSERT_EQ(write(child.input, header.data(), header.size()), ssize_t(header.size()));
    bool temporary = false;
    for (int i = 0; i < 500 && !temporary; ++i) {
      temporary = dir.entries().size() == 1 && dir.entries()[0].rfind(".texelkit-", 0) == 0;
      if (!temporary) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(temporary) << "no temporary output appeared";
    kill(child.pid, signal);
    int status = wait_tool(child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{}) << "signal " << signal;
  }
}

TEST(OutputFile, DashIsStandardInputAndStandardOutput) {
  ScratchDir dir;
  write_file(dir.path("in.png"), small_png());
  ASSERT_EQ(double_size(dir.path("in.png"), dir.path("files.png")).exit_code, 0);
  RunResult run = double_size("-", "-", dir.path("in.png"));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("wrote standard output"), std::string::npos) << run.err;
  write_file(dir.path("streams.png"), run.out);
  Png files, streams;
  ASSERT_TRUE(load_png(dir.path("files.png"), files));
  ASSERT_TRUE(load_png(dir.path("streams.png"), streams));
  EXPECT_EQ(streams.width, 8);
  EXPECT_EQ(streams.rgba, files.rgba);
}

// A full device: the system's reason, for PNG and JPEG alike.
TEST(OutputFile, AFullDeviceIsNamedAsSuch) {
  ScratchDir dir;
  write_file(dir.path("in.png"), small_png());
  for (const char* quality : {"", "90"}) {
    std::vector<std::string> args{dir.path("in.png"), "-", "--scale", "64"};
    if (*quality) args.insert(args.end(), {"--quality", quality});
    RunResult run = run_tool(TK_RESAMPLE, args, "", "/dev/full");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "texelkit-resample: cannot write standard output: No space left on device\n") << quality;
  }
}

// The image data compressed in strips (about 2 MiB of rows each, so three
// here) on one thread and on several is one valid stream: the tool's own
// reader (which checks every CRC and the zlib checksum) and stb decode it
// to the rows given, at the default level and at level 0 (stored blocks).
// Two images: varied rows, and equal rows each halving
// across (the average filter's best case, which filters a strip's first
// row against the row above it).
TEST(OutputFile, StripsCompressedOnThreadsJoinIntoOneValidStream) {
  for (bool halving : {false, true}) {
  ScratchDir dir;
  const int width = 700, height = 1600;
  std::string rows;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const char half = char(255 >> (x % 8));
      if (halving) rows += {half, half, half, half};
      else rows += {char(x * y), char(x + 3 * y), char((x ^ y) * 7), char(255 - (x + y) % 64)};
    }
  write_file(dir.path("in.png"), png_bytes(width, height, 8, 6, rows));
  for (const char* threads : {"1", "4"})
    ASSERT_EQ(run_tool(TK_RESAMPLE, {dir.path("in.png"), dir.path(std::string("t") + threads + ".png"), "--threads",
                                     threads, "--alpha", "stored"})
                  .exit_code,
              0);
  // Level 0: stored blocks.
  ASSERT_EQ(run_tool(TK_RESAMPLE, {dir.path("in.png"), dir.path("stored.png"), "--threads", "2", "--alpha", "stored",
                                   "--compression", "0"})
                .exit_code,
            0);
  RunResult again = run_tool(TK_RESAMPLE, {dir.path("t4.png"), dir.path("again.png"), "--alpha", "stored"});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  RunResult stored_again = run_tool(TK_RESAMPLE, {dir.path("stored.png"), dir.path("stored-again.png")});
  ASSERT_EQ(stored_again.exit_code, 0) << stored_again.err;
  Png one, four, reread, stored;
  ASSERT_TRUE(load_png(dir.path("t1.png"), one));
  ASSERT_TRUE(load_png(dir.path("t4.png"), four));
  ASSERT_TRUE(load_png(dir.path("again.png"), reread));
  ASSERT_TRUE(load_png(dir.path("stored.png"), stored));
  EXPECT_EQ(std::string(one.rgba.begin(), one.rgba.end()), rows) << (halving ? "halving" : "varied");
  EXPECT_EQ(four.rgba, one.rgba);
  EXPECT_EQ(reread.rgba, one.rgba);
  EXPECT_EQ(stored.rgba, one.rgba);
  }
}

// The rows go to the file as they are made: magnifying 4x4 pixels to
// 6000x6000 (137 MiB as 8-bit RGBA, twice that at 16 bits) takes a few MiB
// of image memory (some 20 MiB in all), whether the source streams
// through (RGB) or is held (RGBA).
TEST(OutputFile, RowsGoToTheFileAsTheyAreMade) {
  ScratchDir dir;
  for (int colour_type : {2, 6}) {
    std::string rows;
    for (int i = 0; i < 16; ++i) {
      rows += {char(16 * i), char(255 - 9 * i), char(i * i)};
      if (colour_type == 6) rows += char(255 - 4 * i);
    }
    write_file(dir.path("in.png"), png_bytes(4, 4, 8, colour_type, rows));
    long kib = 0;
    RunResult run = run_tool_measured(
        TK_RESAMPLE, {dir.path("in.png"), dir.path("out.png"), "--size", "6000x6000", "--threads", "2"}, kib);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_GT(kib, 0);
    EXPECT_LT(kib, 80 << 10) << "colour type " << colour_type;
    EXPECT_TRUE(is_png_of(dir.path("out.png"), 6000, 6000));
  }
}

// A pixel of alpha 0 is written with colour 0 (its colour carries
// nothing); every other pixel as it was, at 8 and 16 bits, grey and colour.
TEST(OutputFile, APixelOfAlphaZeroIsWrittenWithColourZero) {
  ScratchDir dir;
  const int width = 7, height = 5;
  for (int colour_type : {4, 6})
    for (int depth : {8, 16}) {
      const int channels = colour_type == 4 ? 2 : 4, bytes = depth / 8;
      std::string rows;
      std::vector<uint16_t> expected;
      for (int i = 0; i < width * height; ++i) {
        const unsigned alpha = i % 3 == 0 ? 0 : i % 3 == 1 ? 65535 : 1000 + 900 * i;
        const unsigned colour = 40 * i + 777 * i * (i % 5) + 13;
        for (int c = 0; c < channels; ++c) {
          unsigned v = (c + 1 == channels ? alpha : colour * (c + 1)) & 0xFFFF;
          if (depth == 8) v >>= 8;
          if (bytes == 2) rows += char(v >> 8);
          rows += char(v);
        }
        // As RGBA at 16 bits (stb scales 8-bit codes by 257).
        const unsigned scale = depth == 8 ? 257 : 1, a = (depth == 8 ? alpha >> 8 : alpha) * scale;
        for (int c = 0; c < 3; ++c) {
          unsigned v = ((colour * (channels == 2 ? 1 : c + 1)) & 0xFFFF) >> (depth == 8 ? 8 : 0);
          expected.push_back(uint16_t(a == 0 ? 0 : v * scale));
        }
        expected.push_back(uint16_t(a));
      }
      write_file(dir.path("in.png"), png_bytes(width, height, depth, colour_type, rows));
      RunResult run = run_tool(TK_RESAMPLE, {dir.path("in.png"), dir.path("out.png"), "--alpha", "stored",
                                             "--filter", "nearest"});
      ASSERT_EQ(run.exit_code, 0) << run.err;
      int w = 0, h = 0;
      std::vector<uint16_t> rgba;
      ASSERT_TRUE(load_png16(dir.path("out.png"), w, h, rgba));
      EXPECT_EQ(rgba, expected) << "colour type " << colour_type << ", depth " << depth;
    }
}

// Damaged or oversized inputs: the reason names the format, and nothing is
// written. The storage cap is reached with the pixel limit raised.
TEST(InputFile, NamesTheFormatAndTheReason) {
  std::string png = small_png();
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> messages;
    std::vector<std::string> options;
  };
  std::string bad_crc = png, bad_ihdr_crc = png, bad_data = png;
  bad_crc[idat_crc_offset(png)] ^= 1;
  bad_ihdr_crc[29] ^= 1;  // the IHDR CRC
  bad_data[idat_data_offset() + 2] ^= 0x55;
  // Headers claiming 100000 x 100000 and 20000 x 20100 RGB pixels (stored
  // in 4 bytes: alpha would take 8), with valid CRCs; the linear filter
  // holds the whole source (the kernels take an RGB image's rows as they
  // arrive), the second within the cap but for the band of output rows
  // (64 rows on one thread).
  std::string huge = png_bytes(100000, 100000, 8, 2, "");
  const std::vector<std::string> raised = {"--max-pixels", "100000000000", "--filter", "linear"};
  const Case cases[] = {
      {"IDAT CRC", bad_crc, {"corrupt PNG: IDAT: CRC error"}, {}},
      {"IHDR CRC", bad_ihdr_crc, {"corrupt PNG: IHDR: CRC error"}, {}},
      {"compressed data", bad_data, {"corrupt PNG"}, {}},
      {"cut", png.substr(0, png.size() - 20), {"corrupt PNG: truncated at byte " + std::to_string(png.size() - 20)}, {}},
      {"huge", huge, {"a 100000x100000 PNG image needs 38147 MiB", "more than the cap of 1536 MiB"}, raised},
      {"huge with its output", png_bytes(20000, 20100, 8, 2, ""),
       {"a 20000x20100 PNG image resized to 20000x20100 needs 1538 MiB", "more than the cap of 1536 MiB"},
       {"--max-pixels", "100000000000", "--filter", "linear", "--threads", "1"}},
      {"over the pixel limit", png_bytes(20000, 20000, 8, 6, ""),
       {"a 20000x20000 PNG image has 400000000 pixels, more than the limit of 89478485"}, {}},
      {"JPEG", std::string("\xFF\xD8\xFF\xE0") + "garbage", {"corrupt JPEG: truncated at byte 11"}, {}},
      {"neither", "GIF89a....", {"not a PNG or JPEG file"}, {}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    write_file(dir.path("in"), c.bytes);
    std::vector<std::string> args{dir.path("in"), dir.path("out.png")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult run = run_tool(TK_RESAMPLE, args);
    EXPECT_EQ(run.exit_code, 1) << c.what;
    for (const std::string& message : c.messages)
      EXPECT_NE(run.err.find(message), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in"}) << c.what;
  }
}

}  // namespace
