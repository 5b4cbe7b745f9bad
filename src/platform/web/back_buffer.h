// The web kit's back buffer: 640 x 480 pixels in the byte order of the
// canvas's ImageData (red, green, blue, alpha), drawn in memory and handed
// to the canvas whole by ScreenFlip.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/kit.h"

namespace kit {

struct Rgb8 {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};

class BackBuffer {
 public:
  BackBuffer();

  // Fills the rectangle (clipped to the buffer) with opaque black.
  void Clear(const KitRect& rect);
  void ClearAll() { Clear({0, 0, kScreenWidthPx, kScreenHeightPx}); }

  // Draws UTF-8 text from the glyph atlas with the top-left corner of its
  // first glyph's cell at (x, y): each glyph's ink in the colour, nothing
  // else touched, as the SDL kit draws its solid glyphs. A character the
  // atlas lacks at this size draws nothing and takes no room.
  void DrawText(int sizePx, int x, int y, std::string_view utf8, Rgb8 colour);

  // Row after row from the top, four bytes a pixel.
  const std::uint8_t* Pixels() const { return pixels_.data(); }

 private:
  std::vector<std::uint8_t> pixels_;
};

}  // namespace kit
