// The glyphs every kit draws: every character of the game's list at every
// size the game draws, rasterised when the program is built by the tool
// minigame-atlas from the font package, one bit a pixel, without
// anti-aliasing. No font is looked up or rasterised while the game runs,
// and every platform shows the same pixels.
#pragma once

#include <cstdint>
#include <span>

namespace kit {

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
  std::uint32_t firstBit;  // of the ink in AtlasBits(), rows top down, left to right
};

// Every glyph, ordered by size and then code point. Defined by the source the
// atlas tool writes.
std::span<const AtlasGlyph> AtlasGlyphs();

// The ink of every glyph, one bit a pixel (1: ink), the most significant bit
// of a byte first, glyph after glyph without padding.
std::span<const std::uint8_t> AtlasBits();

// The glyph of a character at a size; null when the atlas has none.
const AtlasGlyph* FindGlyph(int sizePx, char32_t codePoint);

}  // namespace kit
