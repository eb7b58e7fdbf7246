// A 5x7 bitmap font for labels: upper-case letters (lower case is drawn as
// upper case), digits, space and ( ) , - . / : [ ] _ ; other characters
// are drawn as a box.
#pragma once

#include <cstdint>
#include <string>

namespace tkimg {

constexpr int kGlyphWidth = 5, kGlyphHeight = 7, kGlyphAdvance = 6;

// Draws `text` with its top-left corner at (x, y) into an RGBA8 buffer of
// width x height pixels, each glyph pixel a scale x scale square; pixels
// outside the buffer are skipped.
void draw_text(uint8_t* rgba, int width, int height, int x, int y, const std::string& text, const uint8_t colour[4],
               int scale = 1);

// The width in pixels that draw_text covers.
inline int text_width(const std::string& text, int scale = 1) {
  return text.empty() ? 0 : (int(text.size()) * kGlyphAdvance - 1) * scale;
}

}  // namespace tkimg
