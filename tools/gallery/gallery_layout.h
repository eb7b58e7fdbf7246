// The gallery sheet: the embedded texture, where each panel lies and which
// sampler it shows, and the format strip. Shared by texelkit-gallery and
// its tests, which check sampled pixels against this geometry.
#pragma once

#include <cstdint>

namespace gallery {

// The embedded texture: 16x16 RGBA_UNORM_INT8, a red/green gradient on a
// checkerboard of 4x4 squares, crossed by a one-texel light grid on rows
// and columns 5 and 13: off the edges, so clamping repeats the gradient,
// and off-centre, so mirroring shows.
constexpr int kTextureSize = 16;

inline void texture_texel(int x, int y, uint8_t out[4]) {
  if (x % 8 == 5 || y % 8 == 5) {
    out[0] = out[1] = out[2] = 240;
  } else {
    int shade = ((x / 4 + y / 4) & 1) ? 2 : 1;  // dark squares at half brightness
    out[0] = uint8_t((x * 16 + 15) / shade);
    out[1] = uint8_t((y * 16 + 15) / shade);
    out[2] = uint8_t(160 / shade);
  }
  out[3] = 255;
}

// Panels: kPanelSize square, each output pixel centre mapped linearly onto
// the sampler coordinate range [kRangeLow, kRangeHigh] in image widths
// (times kTextureSize for unnormalized panels), so half an image of border,
// wrap or mirror shows on every side.
constexpr int kPanelSize = 256;
constexpr float kRangeLow = -0.5f, kRangeHigh = 1.5f;

// The sampler coordinate of panel pixel p (column or row); exact in float.
inline float panel_coord(int p, bool normalized) {
  float s = kRangeLow + (float(p) + 0.5f) * ((kRangeHigh - kRangeLow) / float(kPanelSize));
  return normalized ? s : s * float(kTextureSize);
}

constexpr int kMargin = 16;
constexpr int kTitleHeight = 32;
constexpr int kLabelHeight = 20;  // two label lines above each panel
constexpr int kColumns = 4, kRows = 3;
constexpr int kCellWidth = kPanelSize + kMargin;
constexpr int kCellHeight = kLabelHeight + kPanelSize + kMargin;

struct Panel {
  const char* address;  // addressing mode name
  bool normalized;
  bool linear;
};

// Row by row: NONE, CLAMP_TO_EDGE, then REPEAT and MIRRORED_REPEAT (which
// exist only with normalized coordinates).
constexpr Panel kPanels[] = {
    {"NONE", true, false},          {"NONE", true, true},
    {"NONE", false, false},         {"NONE", false, true},
    {"CLAMP_TO_EDGE", true, false}, {"CLAMP_TO_EDGE", true, true},
    {"CLAMP_TO_EDGE", false, false}, {"CLAMP_TO_EDGE", false, true},
    {"REPEAT", true, false},        {"REPEAT", true, true},
    {"MIRRORED_REPEAT", true, false}, {"MIRRORED_REPEAT", true, true},
};
constexpr int kPanelCount = sizeof kPanels / sizeof kPanels[0];

inline int panel_x(int i) { return kMargin + (i % kColumns) * kCellWidth; }
inline int panel_y(int i) { return kTitleHeight + (i / kColumns) * kCellHeight + kLabelHeight; }

// The format strip: every float-class format, in the order of
// the library's format table, one row per format in two columns. Each row
// holds the gradient of strip_colour written through the format's write
// entry and read back with its nearest read.
constexpr const char* kStripFormats[] = {
#define TKIMG_STRIP_0(...)
#define TKIMG_STRIP_1(...) __VA_ARGS__
#define TK_FORMAT(O, T, BYTES, CLS, BORDER, LIN, VAL, SOA) TKIMG_STRIP_##LIN(#O "_" #T, )
#include "texelkit/formats.def"
};
constexpr int kStripCount = sizeof kStripFormats / sizeof kStripFormats[0];
constexpr int kStripWidth = 256;
constexpr int kStripRowHeight = 8, kStripRowStep = 10;
constexpr int kStripRowsPerColumn = (kStripCount + 1) / 2;
constexpr int kStripLabelWidth = 150;
constexpr int kStripColumnStep = kStripLabelWidth + kStripWidth + 2 * kMargin;
constexpr int kStripTop = kTitleHeight + kRows * kCellHeight + 16;

inline int strip_x(int i) { return kMargin + (i / kStripRowsPerColumn) * kStripColumnStep + kStripLabelWidth; }
inline int strip_y(int i) { return kStripTop + (i % kStripRowsPerColumn) * kStripRowStep; }

// The gradient colour of strip column x: each channel k/255 for an integer k,
// red rising, green falling, blue a sawtooth, alpha falling from 1 to 0.5.
inline void strip_colour(int x, float out[4]) {
  out[0] = float(x) / 255.0f;
  out[1] = float(255 - x) / 255.0f;
  out[2] = float((x * 4) % 256) / 255.0f;
  out[3] = float(255 - x / 2) / 255.0f;
}

constexpr int kSheetWidth = kMargin + kColumns * kCellWidth;
constexpr int kSheetHeight = kStripTop + kStripRowsPerColumn * kStripRowStep + kMargin;

}  // namespace gallery
