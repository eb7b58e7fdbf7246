// The output keeps the input's own form: its channels and bits a channel
// (or those asked for), its ICC profile and pixel density, and its EXIF
// orientation applied.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "imaging/png_io.h"
#include "tool_harness.h"

namespace {

using namespace tktools;

struct Pixels {
  int width = 0, height = 0;
  std::vector<uint16_t> rgba;  // at 16 bits (8-bit files scaled by 257)
  const uint16_t* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

Pixels load(const std::string& path) {
  Pixels p;
  EXPECT_TRUE(load_png16(path, p.width, p.height, p.rgba)) << path;
  return p;
}

RunResult resample(const std::string& in, const std::string& out, std::vector<std::string> options = {}) {
  options.insert(options.begin(), {in, out});
  RunResult run = run_tool(TK_RESAMPLE, options);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return run;
}

// Samples of a w x h image of `channels` channels at `depth` bits, file
// order (big-endian at 16); alpha never 0, so that colour survives.
std::string samples(int w, int h, int channels, int depth) {
  std::string rows;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        unsigned v = (x * 37 + y * 91 + c * 53) * 977 % 65536;
        if (c == channels - 1 && channels % 2 == 0) v = 300 + v % 65000;  // alpha
        if (depth == 8) rows += char(v >> 8 ? v >> 8 : 1);
        else rows += {char(v >> 8), char(v & 0xFF)};
      }
  return rows;
}

// The sample (at 16 bits) of channel c of pixel i in samples().
unsigned sample(const std::string& rows, int channels, int depth, size_t i, int c) {
  size_t at = (i * channels + c) * (depth / 8);
  return depth == 8 ? uint8_t(rows[at]) * 257u : uint8_t(rows[at]) << 8 | uint8_t(rows[at + 1]);
}

// Grey, grey and alpha, RGB and RGBA at 8 and 16 bits come out as they
// went in, at scale 1 every sample the same (channels filtered as stored:
// premultiplied, faint 16-bit colour would not come back whole).
TEST(ImageForm, KeepsTheChannelsAndDepth) {
  ScratchDir dir;
  const int w = 9, h = 5;
  for (int depth : {8, 16})
    for (int type : {0, 4, 2, 6}) {
      const int channels = type == 0 ? 1 : type == 4 ? 2 : type == 2 ? 3 : 4;
      std::string rows = samples(w, h, channels, depth);
      write_file(dir.path("in.png"), png_bytes(w, h, depth, type, rows));
      resample(dir.path("in.png"), dir.path("out.png"), {"--alpha", "stored"});
      std::string file = read_file(dir.path("out.png"));
      EXPECT_EQ(int(file[24]), depth) << "type " << type;
      EXPECT_EQ(int(file[25]), type) << "depth " << depth;
      Pixels out = load(dir.path("out.png"));
      for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < 4; ++c) {
          unsigned expected = c == 3 ? (channels % 2 == 0 ? sample(rows, channels, depth, i, channels - 1) : 65535)
                                     : sample(rows, channels, depth, i, channels <= 2 ? 0 : c);
          ASSERT_EQ(out.rgba[size_t(i) * 4 + c], expected)
              << "depth " << depth << " type " << type << " pixel " << i << " channel " << c;
        }
    }
}

// A palette image with transparency comes out as RGBA.
TEST(ImageForm, PaletteWithTransparencyBecomesRgba) {
  ScratchDir dir;
  std::string png = png_bytes(4, 1, 8, 3, std::string("\0\1\2\1", 4));
  png = with_chunk(png, "tRNS", std::string("\xFF\x80\x20", 3));
  png = with_chunk(png, "PLTE", std::string("\x10\x20\x30\x40\x50\x60\x70\x80\x90", 9));  // before tRNS
  write_file(dir.path("in.png"), png);
  resample(dir.path("in.png"), dir.path("out.png"));
  EXPECT_EQ(int(read_file(dir.path("out.png"))[25]), 6);
  Png out;
  ASSERT_TRUE(load_png(dir.path("out.png"), out));
  EXPECT_EQ(out.rgba, (std::vector<uint8_t>{0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0x80, 0x70, 0x80, 0x90, 0x20,
                                            0x40, 0x50, 0x60, 0x80}));
}

// A tRNS colour on grey and RGB images, at 8 and 16 bits: the pixels of
// that colour come out transparent, the others opaque and as they went in
// (colour kept as stored), the output with an alpha channel.
TEST(ImageForm, TransparentColourBecomesAlpha) {
  ScratchDir dir;
  const int w = 7, h = 3, key_pixel = 9;
  for (int depth : {8, 16})
    for (int type : {0, 2}) {
      const int channels = type == 0 ? 1 : 3;
      std::string rows = samples(w, h, channels, depth);
      std::string trns;  // each channel's value at the file's depth, in two bytes
      for (int c = 0; c < channels; ++c) {
        unsigned v = sample(rows, channels, depth, key_pixel, c) / (depth == 8 ? 257 : 1);
        trns += {char(v >> 8), char(v & 0xFF)};
      }
      write_file(dir.path("in.png"), with_chunk(png_bytes(w, h, depth, type, rows), "tRNS", trns));
      resample(dir.path("in.png"), dir.path("out.png"), {"--alpha", "stored"});
      std::string file = read_file(dir.path("out.png"));
      EXPECT_EQ(int(file[24]), depth) << "type " << type;
      EXPECT_EQ(int(file[25]), type + 4) << "depth " << depth;
      Pixels out = load(dir.path("out.png"));
      for (int i = 0; i < w * h; ++i) {
        bool keyed = true;
        for (int c = 0; c < channels; ++c)
          keyed = keyed && sample(rows, channels, depth, i, c) == sample(rows, channels, depth, key_pixel, c);
        for (int c = keyed ? 3 : 0; c < 4; ++c) {  // a transparent pixel's colour is no part of it
          unsigned expected = c == 3 ? (keyed ? 0 : 65535) : sample(rows, channels, depth, i, channels == 1 ? 0 : c);
          ASSERT_EQ(out.rgba[size_t(i) * 4 + c], expected)
              << "depth " << depth << " type " << type << " pixel " << i << " channel " << c;
        }
      }
    }
}

// --channels and --depth choose other forms: grey is the BT.601 luma;
// --depth up gives code x 257, down the nearest 8-bit code (the store's
// code table is that of the input's depth either way).
TEST(ImageForm, ChannelsAndDepthOnRequest) {
  ScratchDir dir;
  const int w = 11, h = 6;
  for (int depth : {8, 16}) {
    std::string rows = samples(w, h, 3, depth);
    write_file(dir.path("in.png"), png_bytes(w, h, depth, 2, rows));
    for (int out_depth : {8, 16})
      for (const char* filter : {"bicubic", "linear"}) {
        resample(dir.path("in.png"), dir.path("out.png"), {"--depth", std::to_string(out_depth), "--filter", filter});
        EXPECT_EQ(int(read_file(dir.path("out.png"))[24]), out_depth);
        Pixels out = load(dir.path("out.png"));
        for (int i = 0; i < w * h; ++i)
          for (int c = 0; c < 3; ++c) {
            double v = sample(rows, 3, depth, size_t(i), c);
            unsigned got = out.rgba[size_t(i) * 4 + c];
            if (out_depth == 16) ASSERT_EQ(got, unsigned(v)) << depth << " -> 16, pixel " << i;
            else ASSERT_TRUE(got % 257 == 0 && is_nearest_code(int(got / 257), v / 257.0))
                     << depth << " -> 8, pixel " << i << ": " << got << " for " << v;
          }
      }
  }
  std::string rows = samples(w, h, 3, 8);
  write_file(dir.path("in.png"), png_bytes(w, h, 8, 2, rows));
  resample(dir.path("in.png"), dir.path("grey.png"), {"--channels", "gray"});
  EXPECT_EQ(int(read_file(dir.path("grey.png"))[25]), 0);
  resample(dir.path("in.png"), dir.path("rgba.png"), {"--channels", "rgba"});
  EXPECT_EQ(int(read_file(dir.path("rgba.png"))[25]), 6);
  Pixels grey = load(dir.path("grey.png")), rgba = load(dir.path("rgba.png"));
  for (int i = 0; i < w * h; ++i) {
    unsigned r = uint8_t(rows[i * 3]), g = uint8_t(rows[i * 3 + 1]), b = uint8_t(rows[i * 3 + 2]);
    ASSERT_EQ(grey.rgba[size_t(i) * 4] / 257, (299 * r + 587 * g + 114 * b + 500) / 1000) << "pixel " << i;
    ASSERT_EQ(rgba.rgba[size_t(i) * 4 + 3], 65535);
  }
}

// An ICC profile of the colour space ("RGB " or "GRAY"): a header, one tag
// and bytes that do not compress (libpng refuses a profile whose
// compressed form is very short).
std::string icc_profile(const char* space) {
  const size_t n = 600;
  std::string p(n, '\0');
  uint32_t h = 12345;
  for (size_t i = 144; i < n; ++i) p[i] = char((h = h * 1103515245u + 12345u) >> 24);
  p[2] = char(n >> 8), p[3] = char(n & 0xFF);
  p[8] = 2, p[9] = 0x10;
  p.replace(12, 4, "mntr");
  p.replace(16, 4, space);
  p.replace(20, 4, "XYZ ");
  p.replace(36, 4, "acsp");
  const char d50[12] = {0, 0, char(0xF6), char(0xD6), 0, 1, 0, 0, 0, 0, char(0xD3), 0x2D};
  p.replace(68, 12, d50, 12);
  const char tags[16] = {0, 0, 0, 1, 'd', 'e', 's', 'c', 0, 0, 0, char(144), 0, 0, 0, 12};
  p.replace(128, 16, tags, 16);
  return p;
}

std::string phys(unsigned x, unsigned y, int unit) {
  std::string d;
  for (unsigned v : {x, y})
    for (int shift = 24; shift >= 0; shift -= 8) d += char((v >> shift) & 0xFF);
  return d + char(unit);
}

// The ICC profile goes over (from PNG and from JPEG) where the output's
// colour class is the profile's; the density is scaled with the image.
TEST(ImageForm, CarriesTheProfileAndTheScaledDensity) {
  ScratchDir dir;
  const std::string profile = icc_profile("RGB ");
  std::string png = png_bytes(8, 6, 8, 2, samples(8, 6, 3, 8));
  png = with_chunk(png, "pHYs", phys(2835, 1000, 1));
  png = with_chunk(png, "iCCP", std::string("test\0\0", 6) + deflate_bytes(profile));
  write_file(dir.path("in.png"), png);
  resample(dir.path("in.png"), dir.path("out.png"), {"--scale", "2"});
  std::string out = read_file(dir.path("out.png")), chunk;
  ASSERT_TRUE(find_chunk(out, "iCCP", chunk));
  EXPECT_EQ(inflate_bytes(chunk.substr(chunk.find('\0') + 2)), profile);
  ASSERT_TRUE(find_chunk(out, "pHYs", chunk));
  EXPECT_EQ(chunk, phys(5670, 2000, 1));
  // Grey output: the RGB profile does not describe it.
  resample(dir.path("in.png"), dir.path("grey.png"), {"--channels", "gray"});
  EXPECT_FALSE(find_chunk(read_file(dir.path("grey.png")), "iCCP", chunk));

  // JPEG: the profile in an APP2 marker, 72 dots per inch in JFIF.
  std::vector<uint8_t> rgb(16 * 8 * 3, 90);
  std::string jpeg = jpeg_bytes(16, 8, 3, rgb);
  ASSERT_EQ(jpeg.compare(6, 5, std::string("JFIF\0", 5)), 0);
  jpeg[13] = 1;  // units: dots per inch
  jpeg[14] = 0, jpeg[15] = 72, jpeg[16] = 0, jpeg[17] = 72;
  std::string app2 = std::string("ICC_PROFILE\0\1\1", 14) + profile;
  size_t length = app2.size() + 2;
  jpeg = jpeg.substr(0, 20) + "\xFF\xE2" + char(length >> 8) + char(length & 0xFF) + app2 + jpeg.substr(20);
  write_file(dir.path("in.jpg"), jpeg);
  resample(dir.path("in.jpg"), dir.path("jpeg.png"));
  out = read_file(dir.path("jpeg.png"));
  ASSERT_TRUE(find_chunk(out, "iCCP", chunk));
  EXPECT_EQ(inflate_bytes(chunk.substr(chunk.find('\0') + 2)), profile);
  ASSERT_TRUE(find_chunk(out, "pHYs", chunk));
  EXPECT_EQ(chunk, phys(2835, 2835, 1));
}

// The stored pixel that displayed pixel (x, y) shows under each EXIF
// orientation, for a stored image of w x h.
void stored_of(int orientation, int w, int h, int x, int y, int& sx, int& sy) {
  switch (orientation) {
    case 1: sx = x, sy = y; break;
    case 2: sx = w - 1 - x, sy = y; break;
    case 3: sx = w - 1 - x, sy = h - 1 - y; break;
    case 4: sx = x, sy = h - 1 - y; break;
    case 5: sx = y, sy = x; break;
    case 6: sx = y, sy = h - 1 - x; break;
    case 7: sx = w - 1 - y, sy = h - 1 - x; break;
    default: sx = w - 1 - y, sy = x; break;
  }
}

// Every orientation of a PNG's eXIf chunk turns the image as it says, and
// --no-autorotate keeps it as stored; a JPEG's EXIF block turns it too.
TEST(ImageForm, AppliesTheExifOrientation) {
  ScratchDir dir;
  const int w = 5, h = 3;
  std::string rows = samples(w, h, 3, 8);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    write_file(dir.path("in.png"), with_chunk(png_bytes(w, h, 8, 2, rows), "eXIf", exif_block(orientation)));
    for (bool autorotate : {true, false}) {
      std::vector<std::string> options{"--filter", "nearest"};
      if (!autorotate) options.push_back("--no-autorotate");
      resample(dir.path("in.png"), dir.path("out.png"), options);
      Pixels out = load(dir.path("out.png"));
      const int o = autorotate ? orientation : 1;
      ASSERT_EQ(out.width, o >= 5 ? h : w) << orientation;
      for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
          int sx, sy;
          stored_of(o, w, h, x, y, sx, sy);
          for (int c = 0; c < 3; ++c)
            ASSERT_EQ(out.at(x, y)[c], sample(rows, 3, 8, size_t(sy) * w + sx, c))
                << "orientation " << orientation << " pixel (" << x << ", " << y << ")";
        }
    }
  }
  std::vector<uint8_t> rgb;
  for (int i = 0; i < 24 * 16; ++i) rgb.insert(rgb.end(), {uint8_t(i), uint8_t(i * 3), uint8_t(255 - i)});
  std::string jpeg = jpeg_bytes(24, 16, 3, rgb);
  std::string app1 = std::string("Exif\0\0", 6) + exif_block(6);
  jpeg = jpeg.substr(0, 2) + "\xFF\xE1" + char(0) + char(app1.size() + 2) + app1 + jpeg.substr(2);
  write_file(dir.path("in.jpg"), jpeg);
  resample(dir.path("in.jpg"), dir.path("turned.png"), {"--filter", "nearest"});
  resample(dir.path("in.jpg"), dir.path("stored.png"), {"--filter", "nearest", "--no-autorotate"});
  Pixels turned = load(dir.path("turned.png")), stored = load(dir.path("stored.png"));
  ASSERT_EQ(turned.width, 16);
  ASSERT_EQ(turned.height, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 16; ++x) {
      int sx, sy;
      stored_of(6, 24, 16, x, y, sx, sy);
      for (int c = 0; c < 4; ++c) ASSERT_EQ(turned.at(x, y)[c], stored.at(sx, sy)[c]) << x << ", " << y;
    }
}

// A JPEG's rows, grey and RGB, come in their places: rows of a vertical
// ramp (5 codes a row), tall enough for the resize to store them in
// several batches (16 rows each on one thread), kept at scale 1 within the
// codes a JPEG at quality 100 allows, far below the ramp's step.
TEST(ImageForm, JpegRowsComeInTheirPlaces) {
  ScratchDir dir;
  const int w = 8, h = 48;
  for (int channels : {1, 3}) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t ramp = uint8_t(10 + 5 * y);
        if (channels == 1) pixels.push_back(ramp);
        else pixels.insert(pixels.end(), {ramp, uint8_t(255 - ramp), 128});
      }
    write_file(dir.path("in.jpg"), jpeg_bytes(w, h, channels, pixels, 100));
    resample(dir.path("in.jpg"), dir.path("out.png"), {"--filter", "bilinear", "--size", "8x48", "--threads", "1"});
    Pixels out = load(dir.path("out.png"));
    ASSERT_EQ(out.height, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
          const int expected = pixels[(size_t(y) * w + x) * channels + (channels == 1 ? 0 : c)];
          ASSERT_LE(std::abs(int(out.at(x, y)[c] / 257) - expected), 2)
              << "channels " << channels << " pixel (" << x << ", " << y << ") channel " << c;
        }
  }
}

}  // namespace

namespace {

// An output named .jpg (or --quality) is a JPEG: within the codes a JPEG
// quality allows of the PNG of the same resize, grey as one component,
// smaller at a lower quality, with the profile and the density.
TEST(ImageForm, WritesJpegOnRequest) {
  ScratchDir dir;
  const int w = 48, h = 32;
  std::string rows;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rows += {char(x * 5), char(y * 7), char(128 + (x - y) * 2)};
  std::string png = png_bytes(w, h, 8, 2, rows);
  png = with_chunk(png, "pHYs", phys(2835, 2835, 1));
  png = with_chunk(png, "iCCP", std::string("test\0\0", 6) + deflate_bytes(icc_profile("RGB ")));
  write_file(dir.path("in.png"), png);
  resample(dir.path("in.png"), dir.path("ref.png"), {"--scale", "1.5"});
  resample(dir.path("in.png"), dir.path("out.JPG"), {"--scale", "1.5"});
  resample(dir.path("in.png"), dir.path("low.out"), {"--scale", "1.5", "--quality", "10"});
  std::string jpeg = read_file(dir.path("out.JPG"));
  ASSERT_EQ(jpeg.compare(0, 3, "\xFF\xD8\xFF"), 0);
  EXPECT_NE(jpeg.find(std::string("ICC_PROFILE\0", 12)), std::string::npos);
  // JFIF: dots per centimetre (2), 28.35 x 1.5 rounded a side.
  EXPECT_EQ(jpeg.compare(6, 5, std::string("JFIF\0", 5)), 0);
  EXPECT_EQ(jpeg.substr(13, 5), std::string("\x02\0\x2b\0\x2b", 5));
  EXPECT_LT(read_file(dir.path("low.out")).size(), jpeg.size());
  Png ref, out;
  ASSERT_TRUE(load_png(dir.path("ref.png"), ref));
  ASSERT_TRUE(load_png(dir.path("out.JPG"), out));
  ASSERT_EQ(out.width, ref.width);
  double sum = 0;
  for (size_t i = 0; i < ref.rgba.size(); ++i) sum += std::abs(int(ref.rgba[i]) - int(out.rgba[i]));
  EXPECT_LT(sum / ref.rgba.size(), 2.0);
  write_file(dir.path("grey.png"), png_bytes(w, h, 16, 0, samples(w, h, 1, 16)));
  resample(dir.path("grey.png"), dir.path("grey.jpeg"));
  std::string grey = read_file(dir.path("grey.jpeg"));
  size_t sof = grey.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  EXPECT_EQ(int(grey[sof + 9]), 1) << "components";
}

// The EXIF reader on every prefix of a block and on entry counts past its
// end, each in a buffer of exactly its size (the sanitized build sees any
// read beyond): the orientation where the entry is whole, 1 otherwise.
TEST(ExifOrientation, ReadsNothingPastTheBlock) {
  for (bool big_endian : {true, false}) {
    std::string block = big_endian ? exif_block(6) : std::string("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
    for (size_t n = 0; n <= block.size(); ++n) {
      std::vector<uint8_t> bytes(block.begin(), block.begin() + long(n));
      int orientation = tkimg::exif_orientation(bytes.data(), bytes.size());
      EXPECT_EQ(orientation, n >= 22 ? 6 : 1) << (big_endian ? "MM " : "II ") << n << " bytes";
    }
    for (uint8_t count : {2, 0x40, 0xFF}) {
      std::string damaged = block;
      damaged[big_endian ? 9 : 8] = char(count);
      // Past the whole entry the next one is cut short: the first is still read.
      std::vector<uint8_t> bytes(damaged.begin(), damaged.end());
      EXPECT_EQ(tkimg::exif_orientation(bytes.data(), bytes.size()), 6);
      bytes[big_endian ? 11 : 10] = 0x13;  // no orientation entry: the reader walks to the block's end
      EXPECT_EQ(tkimg::exif_orientation(bytes.data(), bytes.size()), 1);
    }
  }
}

}  // namespace
