// The glyphs every kit draws: every character of the game's list at every
// size the game draws, rasterised when the program is built by the tool
// minigame-atlas from the font package, one bit a pixel, without
// anti-aliasing. No font is looked up or rasterised while the game runs,
// and every platform shows the same pixels.
#pragma once

#include <cstdint>
#include <span>

namespace kit {

// One run of a glyph's ink: that many pixels along a row, from the ink's
// top-left corner. A glyph's ink is drawn as its runs, a fill each, rather
// than pixel by pixel.
struct AtlasRun {
  std::uint8_t x;
  std::uint8_t y;
  std::uint8_t length;
};

// One glyph's ink and where it stands, laid out as SDL_ttf lays out a
// string without kerning.
struct AtlasGlyph {
  std::int16_t sizePx;
  char32_t codePoint;
  std::int16_t offsetX;  // from the pen position to the left edge of the ink
  std::int16_t offsetY;  // from the top of the text's cell to the top of the ink
  std::int16_t advance;  // from this glyph's pen position to the next one's
  std::uint16_t width;   // of the ink, in pixels; 0 for a glyph without ink
  std::uint16_t height;
  std::uint32_t firstRun;  // of its ink in AtlasRuns(), rows top down
  std::uint16_t runCount;
};

// Every glyph, ordered by size and then code point. Defined by the source the
// atlas tool writes.
std::span<const AtlasGlyph> AtlasGlyphs();

// The ink of every glyph, glyph after glyph.
std::span<const AtlasRun> AtlasRuns();

// The glyph of a character at a size; null when the atlas has none.
const AtlasGlyph* FindGlyph(int sizePx, char32_t codePoint);

}  // namespace kit
