// texelkit-gallery: one PNG sheet that shows the embedded texture sampled
// through the library under every addressing mode, filter and
// normalization, plus a strip of format round trips.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gallery/gallery_layout.h"
#include "imaging/failure.h"
#include "imaging/font.h"
#include "imaging/formats.h"
#include "imaging/image.h"
#include "imaging/png_io.h"
#include "imaging/sampler.h"
#include "texelkit/texelkit.h"

namespace {

using namespace tkimg;

// Both colours are four stored RGBA bytes, not floats: render copies kBackground into the texels
// as it stands, so it must match the sheet's RGBA_UNORM_INT8 layout.
const uint8_t kBackground[4] = {48, 48, 52, 255};
const uint8_t kText[4] = {235, 235, 235, 255};

const char kUsage[] =
    "usage: texelkit-gallery [--out PATH] [--help] [--version]\n"
    "Renders the sampler gallery: a built-in 16x16 texture sampled through the library for every\n"
    "addressing mode x filter x normalization, over coordinates -0.5 .. 1.5, and a strip of\n"
    "format round trips. Writes a PNG (default: " TK_GALLERY_DEFAULT_OUT ") and prints its path.\n";

// Arguments are handled strictly left to right: --help or --version exits at once, but an unknown
// argument before it throws first. When --out is repeated, the last one wins.
std::string parse_out(int argc, char** argv) {
  std::string out = TK_GALLERY_DEFAULT_OUT;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(kExitOk);
    } else if (arg == "--version") {
      print_version("texelkit-gallery", TEXELKIT_VERSION_STRING);
      std::exit(kExitOk);
    } else if (arg == "--out") {
      // The next argument is taken as the path whatever it looks like, so "--out --help" names a
      // file called --help.
      if (++i == argc) throw usage_error("--out needs a path");
      out = argv[i];
    } else if (arg.rfind("--out=", 0) == 0) {
      // 6 is the length of "--out=".
      out = arg.substr(6);
    } else {
      throw usage_error("unknown argument '" + arg + "'");
    }
    // Catches both "--out=" and an empty string after --out, which the branches above accept.
    if (out.empty()) throw usage_error("--out needs a path");
  }
  return out;
}

TexelImage make_texture() {
  TexelImage texture(*find_format("RGBA_UNORM_INT8"), gallery::kTextureSize, gallery::kTextureSize);
  // texture_texel stores four bytes straight into the texel, so the texture's format must keep
  // four bytes per texel in RGBA order.
  for (int y = 0; y < gallery::kTextureSize; ++y)
    for (int x = 0; x < gallery::kTextureSize; ++x) gallery::texture_texel(x, y, texture.texel(x, y));
  return texture;
}

// Each panel pixel goes the way of one work-item's image read.
void draw_panels(TexelImage& sheet, const TexelImage& texture) {
  for (int i = 0; i < gallery::kPanelCount; ++i) {
    const gallery::Panel& panel = gallery::kPanels[i];
    // Addressing mode, normalization and filter are fixed within a panel, so one path serves all
    // its pixels.
    SamplePath path({parse_address(panel.address), panel.normalized, panel.linear}, texture.format());
    int left = gallery::panel_x(i), top = gallery::panel_y(i);
    for (int py = 0; py < gallery::kPanelSize; ++py)
      for (int px = 0; px < gallery::kPanelSize; ++px) {
        // Pixel 0 maps to -0.5 + 0.5 * 2/256 = -0.49609375, or to -7.9375 (16 times that) in texel
        // units. The texture is 2D, so z and w stay 0.
        tk_float4 coord{gallery::panel_coord(px, panel.normalized), gallery::panel_coord(py, panel.normalized), 0.0f,
                        0.0f};
        sheet.write(left + px, top + py, path.sample(coord, texture.descriptor(), texture.base()));
      }
    std::string how = std::string(panel.normalized ? "NORMALIZED " : "TEXEL UNITS ") +
                      (panel.linear ? "LINEAR" : "NEAREST");
    // The two label lines start 20 and 11 pixels above the panel; for panel 0, whose top is 52,
    // that is y = 32 and y = 41.
    draw_text(sheet.texel(0, 0), sheet.width(), sheet.height(), left, top - gallery::kLabelHeight, panel.address,
              kText);
    draw_text(sheet.texel(0, 0), sheet.width(), sheet.height(), left, top - gallery::kLabelHeight + 9, how, kText);
  }
}

// The gradient written through each format and read back.
void draw_strip(TexelImage& sheet) {
  draw_text(sheet.texel(0, 0), sheet.width(), sheet.height(), gallery::kMargin, gallery::kStripTop - 12,
            "FORMAT ROUND TRIPS: WRITE_SAMPLE, THEN READ_SAMPLE_NEAREST_NO_CLAMP", kText);
  for (int i = 0; i < gallery::kStripCount; ++i) {
    const Format& format = *find_format(gallery::kStripFormats[i]);
    // A one-row image in the format under test, so the write below encodes and the later read
    // decodes with that same format.
    TexelImage row(format, gallery::kStripWidth, 1);
    for (int x = 0; x < gallery::kStripWidth; ++x) {
      float c[4];
      gallery::strip_colour(x, c);
      row.write(x, 0, tk_float4{c[0], c[1], c[2], c[3]});
    }
    int left = gallery::strip_x(i), top = gallery::strip_y(i);
    for (int x = 0; x < gallery::kStripWidth; ++x) {
      // This read does no bounds test; x stays within 0..255 and y is 0, which keeps it inside the
      // row.
      tk_float4 colour = format.nearest_no_clamp(tk_int4{x, 0, 0, 0}, row.descriptor(), row.base());
      // Each colour is decoded once and repeated down 8 rows; the row step of 10 leaves a 2-pixel
      // gap before the next format.
      for (int y = 0; y < gallery::kStripRowHeight; ++y) sheet.write(left + x, top + y, colour);
    }
    draw_text(sheet.texel(0, 0), sheet.width(), sheet.height(), left - gallery::kStripLabelWidth, top,
              format.name, kText);
  }
}

// The background must be laid first because it overwrites every texel; text, panels and strip are
// then drawn over it, and the file is saved last.
void render(const std::string& out) {
  TexelImage sheet(*find_format("RGBA_UNORM_INT8"), gallery::kSheetWidth, gallery::kSheetHeight);
  for (int y = 0; y < sheet.height(); ++y)
    for (int x = 0; x < sheet.width(); ++x) std::memcpy(sheet.texel(x, y), kBackground, 4);
  draw_text(sheet.texel(0, 0), sheet.width(), sheet.height(), gallery::kMargin, 8,
            "TEXELKIT SAMPLER GALLERY: 16X16 RGBA_UNORM_INT8, COORDINATES -0.5 .. 1.5", kText, 2);
  draw_panels(sheet, make_texture());
  draw_strip(sheet);
  save_png(out, sheet.width(), sheet.height(), sheet.texel(0, 0));
  // With "-" as the path, no path line is added to standard output.
  if (out != "-") std::printf("%s\n", out.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // Parsing happens inside the callback, so a usage_error is thrown within run_tool and not
  // directly in main.
  return tkimg::run_tool("texelkit-gallery", [&] {
    render(parse_out(argc, argv));
    return tkimg::kExitOk;
  });
}
