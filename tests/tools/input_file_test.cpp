// What texelkit-resample does with damaged, oversized and endless inputs:
// one line naming the file, the format and the reason, exit code 1, nothing
// left behind, and memory bounded by what the input delivered; and a
// bounded run of truncated and byte-flipped PNG and JPEG files.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "tool_harness.h"

namespace {

using namespace tktools;

std::string rgba_rows(int w, int h) {
  std::string rows;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rows += {char(x * 9), char(y * 13), char((x ^ y) * 5), char(128 + x - y)};
  return rows;
}

std::vector<uint8_t> rgb_samples(int w, int h) {
  std::vector<uint8_t> samples;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) samples.insert(samples.end(), {uint8_t(x * 7), uint8_t(y * 11), uint8_t((x * y) & 0xFF)});
  return samples;
}

// The PNG with every chunk's CRC made right again (as far as its lengths
// can be followed): damage that reaches the decoders behind the checks.
std::string with_crcs_fixed(std::string png) {
  for (size_t at = 8; at + 12 <= png.size();) {
    size_t length = (uint8_t(png[at]) << 24) | (uint8_t(png[at + 1]) << 16) | (uint8_t(png[at + 2]) << 8) |
                    uint8_t(png[at + 3]);
    if (length > png.size() - at - 12) break;
    uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), uInt(length + 4)));
    for (int i = 0; i < 4; ++i) png[at + 8 + length + i] = char(crc >> (24 - 8 * i));
    at += 12 + length;
  }
  return png;
}

// An EXIF block (APP1) saying orientation 6 after a JPEG's SOI marker.
std::string with_orientation(const std::string& jpeg, int orientation) {
  std::string tiff = std::string("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 19) + char(orientation) +
                     std::string(6, '\0');
  std::string app1 = "Exif" + std::string(2, '\0') + tiff;
  size_t length = app1.size() + 2;
  return jpeg.substr(0, 2) + "\xFF\xE1" + char(length >> 8) + char(length & 0xFF) + app1 + jpeg.substr(2);
}

// The one line a refused input gives: the tool, the file, the reason.
void expect_one_line(const RunResult& run, const std::string& part) {
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(run.err.rfind("texelkit-resample: cannot read '", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
}

// An ancillary chunk's CRC is checked like the critical ones': libpng
// would otherwise drop the chunk and go on.
TEST(DamagedInput, AncillaryChunkWithABadCrcIsRefusedByName) {
  ScratchDir dir;
  std::string png = with_chunk(png_bytes(4, 4, 8, 6, rgba_rows(4, 4)), "tEXt", std::string("Comment\0fine", 12));
  write_file(dir.path("good.png"), png);
  ASSERT_EQ(run_tool(TK_RESAMPLE, {dir.path("good.png"), dir.path("out.png")}).exit_code, 0);
  png[33 + 8 + 12] ^= 0x20;  // the tEXt chunk's CRC, after its length, type and data
  write_file(dir.path("bad.png"), png);
  RunResult run = run_tool(TK_RESAMPLE, {dir.path("bad.png"), dir.path("bad-out.png")});
  expect_one_line(run, "corrupt PNG: tEXt: CRC error");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"bad.png", "good.png", "out.png"}));
}

// Cut inside the header and inside the data: the byte where the file ends.
TEST(DamagedInput, TruncationNamesTheByte) {
  ScratchDir dir;
  const std::string png = png_bytes(16, 16, 8, 6, rgba_rows(16, 16));
  const std::string jpeg = jpeg_bytes(32, 32, 3, rgb_samples(32, 32));
  for (const auto& [bytes, format] : {std::pair{png, "PNG"}, std::pair{jpeg, "JPEG"}})
    for (size_t cut : {size_t(20), bytes.size() / 2, bytes.size() - 3}) {
      write_file(dir.path("in"), bytes.substr(0, cut));
      RunResult run = run_tool(TK_RESAMPLE, {dir.path("in"), dir.path("out.png")});
      expect_one_line(run, std::string("corrupt ") + format + ": truncated at byte " + std::to_string(cut));
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"in"});
    }
}

// Headers over the pixel limit are refused before any allocation; under it,
// a file whose data is missing fails having committed little memory.
TEST(DamagedInput, BoundsComeBeforeMemory) {
  ScratchDir dir;
  struct Case {
    std::string bytes;
    std::vector<std::string> options;
    std::string message;
  };
  // A JPEG header (up to its scan) claiming 9000 x 9000 pixels: its sides
  // are bytes 5 to 8 of the SOF0 segment.
  std::string jpeg = jpeg_bytes(16, 16, 3, rgb_samples(16, 16));
  size_t sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  std::string big_jpeg = jpeg;
  big_jpeg[sof + 5] = big_jpeg[sof + 7] = char(9000 >> 8);
  big_jpeg[sof + 6] = big_jpeg[sof + 8] = char(9000 & 0xFF);
  big_jpeg.resize(jpeg.find("\xFF\xDA") + 40);
  const Case cases[] = {
      {png_bytes(20000, 20000, 8, 6, ""), {}, "more than the limit of 89478485"},
      {png_bytes(12000, 12000, 8, 6, std::string(64, '\0')), {}, "more than the limit of 89478485"},
      {png_bytes(9000, 9000, 8, 2, std::string(64, '\0')), {}, "corrupt PNG"},
      {png_bytes(9000, 9000, 8, 2, ""), {"--max-pixels", "1000000"}, "more than the limit of 1000000"},
      {big_jpeg, {}, "corrupt JPEG: truncated at byte"},
  };
  for (const Case& c : cases) {
    write_file(dir.path("in"), c.bytes);
    std::vector<std::string> args{dir.path("in"), dir.path("out.png")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    long kib = 0;
    RunResult run = run_tool_measured(TK_RESAMPLE, args, kib);
    expect_one_line(run, c.message);
    // The storage of a 9000 x 9000 image alone is 309 MiB.
    EXPECT_GT(kib, 0);
    EXPECT_LT(kib, 96 << 10) << run.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in"});
  }
}

// A JPEG header followed by an endless standard input stops at the byte
// limit its size sets.
TEST(DamagedInput, EndlessInputStopsAtTheLimit) {
  ScratchDir dir;
  std::string jpeg = jpeg_bytes(64, 64, 3, rgb_samples(64, 64));
  std::string header = jpeg.substr(0, jpeg.find("\xFF\xDA") + 14);
  Child child = start_tool(TK_RESAMPLE, {"-", dir.path("out.png")}, dir.path("err"));
  ASSERT_GT(child.pid, 0);
  signal(SIGPIPE, SIG_IGN);
  std::string zeros(1 << 16, '\0');
  long long written = write(child.input, header.data(), header.size());
  while (written < (1LL << 30)) {
    ssize_t n = write(child.input, zeros.data(), zeros.size());
    if (n <= 0) break;
    written += n;
  }
  int status = wait_tool(child);
  signal(SIGPIPE, SIG_DFL);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_LT(written, 256LL << 20);
  std::string err = read_file(dir.path("err"));
  EXPECT_NE(err.find("corrupt JPEG: more than the"), std::string::npos) << err;
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"err"});
}

// Truncations and byte flips of PNG and JPEG seeds, each run through the
// tool (with every filter in turn): it exits with 0 or with 1 and one line
// naming the file's format, and leaves no file but its output. Run in the
// sanitized tree as well, where any finding is a report of many lines.
TEST(DamagedInput, MutatedFilesNeitherCrashNorLeaveFiles) {
  const char* count_text = std::getenv("TEXELKIT_DAMAGED_CASES");
  const int per_seed = count_text ? std::atoi(count_text) : 1000;
  struct Seed {
    const char* format;
    std::string bytes;
  };
  std::string png16;
  for (int i = 0; i < 12 * 10; ++i) png16 += {char(i), char(i * 3), char(200 - i), char(i * 7)};
  std::vector<uint8_t> grey(24 * 16);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i * 5);
  const Seed seeds[] = {
      {"PNG", with_chunk(png_bytes(24, 16, 8, 6, rgba_rows(24, 16)), "tEXt", std::string("Title\0seed", 10))},
      {"PNG", png_bytes(12, 10, 16, 4, png16)},  // 16-bit grey and alpha
      {"JPEG", jpeg_bytes(40, 24, 3, rgb_samples(40, 24), 75)},
      {"JPEG", with_orientation(jpeg_bytes(24, 16, 1, grey, 95), 7)},
  };
  const char* filters[] = {"bicubic", "lanczos3", "bilinear", "box", "linear", "nearest"};
  const char* sizes[] = {"7x5", "50x33", "1x1", "24x16"};
  struct Tally {
    std::atomic<int> runs{0}, refused{0}, decoded{0};
  } tally[2];
  const int workers = 4;
  std::vector<std::string> failures[workers];
  auto work = [&](int worker) {
    ScratchDir dir;
    std::mt19937 random(1234 + worker);
    for (size_t s = 0; s < std::size(seeds); ++s) {
      const Seed& seed = seeds[s];
      Tally& t = tally[seed.format[0] == 'J'];
      for (int i = worker; i < per_seed; i += workers) {
        std::string bytes = seed.bytes;
        // Half the cases cut the file, half flip one to four bytes (in PNG
        // files half of those with the CRCs made right again).
        if (i % 2 == 0) {
          bytes.resize(size_t(i / 2) * bytes.size() / size_t(per_seed / 2 + 1));
        } else {
          for (int flips = 1 + int(random() % 4); flips > 0; --flips)
            bytes[random() % bytes.size()] ^= char(1 + random() % 255);
          if (i % 4 == 3 && seed.format[0] == 'P') bytes = with_crcs_fixed(bytes);
        }
        write_file(dir.path("in"), bytes);
        RunResult run = run_tool(TK_RESAMPLE, {dir.path("in"), dir.path("out.png"), "--filter", filters[i % 6], "--size",
                                               sizes[i % 4], "--threads", "2", "--quiet"});
        ++t.runs;
        std::vector<std::string> entries = dir.entries();
        bool clean = run.exit_code == 0 ? run.err.empty() && entries == std::vector<std::string>{"in", "out.png"}
                     : run.exit_code == 1
                         ? std::count(run.err.begin(), run.err.end(), '\n') == 1 &&
                               run.err.rfind("texelkit-resample: cannot read '", 0) == 0 &&
                               (run.err.find("corrupt " + std::string(seed.format)) != std::string::npos ||
                                run.err.find(" " + std::string(seed.format) + " image") != std::string::npos ||
                                run.err.find("not a PNG or JPEG file") != std::string::npos) &&
                               entries == std::vector<std::string>{"in"}
                         : false;
        if (!clean && failures[worker].size() < 3) {
          std::string name = "failed-" + std::to_string(s) + "-" + std::to_string(i);
          failures[worker].push_back(name + ": exit " + std::to_string(run.exit_code) + ": " + run.err.substr(0, 2000));
        }
        (run.exit_code == 0 ? t.decoded : t.refused)++;
        unlink(dir.path("out.png").c_str());
      }
    }
  };
  std::vector<std::thread> pool;
  for (int w = 0; w < workers; ++w) pool.emplace_back(work, w);
  for (std::thread& t : pool) t.join();
  for (const auto& list : failures)
    for (const std::string& f : list) ADD_FAILURE() << f;
  for (int j = 0; j < 2; ++j)
    std::printf("damaged %s inputs: %d runs, %d refused, %d decoded\n", j ? "JPEG" : "PNG", tally[j].runs.load(),
                tally[j].refused.load(), tally[j].decoded.load());
  EXPECT_EQ(tally[0].runs + tally[1].runs, int(std::size(seeds)) * per_seed);
}

}  // namespace
