/*
 * Keeps the web kit's picture in memory as one flat array of bytes and changes it by clearing
 * rectangles and drawing glyph ink. Both ways of drawing clip to the screen before they compute an
 * index, since the pixel writer itself checks nothing. Alpha is written opaque every time, so the
 * picture never holds a see-through pixel.
 */
#include "platform/web/back_buffer.h"

#include <algorithm>

#include "platform/common/utf8.h"
#include "platform/web/glyph_atlas.h"

namespace kit {
namespace {

constexpr int kBytesPerPixel = 4;
constexpr std::uint8_t kOpaque = 255;

void Put(std::uint8_t* pixel, Rgb8 colour) {
  pixel[0] = colour.red;
  pixel[1] = colour.green;
  pixel[2] = colour.blue;
  pixel[3] = kOpaque;
}

}  // namespace

BackBuffer::BackBuffer()
    : pixels_(static_cast<std::size_t>(kScreenWidthPx) * kScreenHeightPx * kBytesPerPixel) {
  ClearAll();
}

// Right and bottom are exclusive. A rectangle wholly outside the buffer clips to left >= right or
// top >= bottom, so the loops write nothing.
void BackBuffer::Clear(const KitRect& rect) {
  const int left = std::max(rect.left, 0);
  const int right = std::min(rect.right, kScreenWidthPx);
  const int top = std::max(rect.top, 0);
  const int bottom = std::min(rect.bottom, kScreenHeightPx);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      Put(&pixels_[(static_cast<std::size_t>(y) * kScreenWidthPx + x) * kBytesPerPixel], {0, 0, 0});
    }
  }
}

void BackBuffer::DrawText(int sizePx, int x, int y, std::string_view utf8, Rgb8 colour) {
  const std::span<const std::uint8_t> bits = AtlasBits();
  int pen = x;
  while (!utf8.empty()) {
    const AtlasGlyph* glyph = FindGlyph(sizePx, PopCodePoint(utf8));
    if (glyph == nullptr) {
      continue;
    }
    const int left = pen + glyph->offsetX;
    const int top = y + glyph->offsetY;
    std::uint32_t bit = glyph->firstBit;
    for (int row = 0; row < glyph->height; ++row) {
      // The bit index moves on for clipped and blank pixels too, because a glyph's rows follow
      // each other without padding. Bits count from the high end: bit 10 is byte 1 shifted right
      // by 5.
      for (int column = 0; column < glyph->width; ++column, ++bit) {
        const int px = left + column;
        const int py = top + row;
        const bool ink = (bits[bit / 8] >> (7 - bit % 8) & 1) != 0;
        if (ink && px >= 0 && px < kScreenWidthPx && py >= 0 && py < kScreenHeightPx) {
          Put(&pixels_[(static_cast<std::size_t>(py) * kScreenWidthPx + px) * kBytesPerPixel],
              colour);
        }
      }
    }
    pen += glyph->advance;
  }
}

}  // namespace kit
